#pragma once
// The support staff's editor of one row of the server's report store ("Information sur les
// états"): its name, images, flags, texts, base types, default-document kind and its file.
#include "data/orm/sql_record.h"
#include "session/reference/records_reference.h"

#include <QDialog>

#include <string>

class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace ardela::data {
class TQDConnection;
} // namespace ardela::data

namespace ardela::ui {

class TCadreInformationEtat : public QDialog {
    Q_OBJECT
public:
    // The connection of the reference base, kept (not owned).
    TCadreInformationEtat(QWidget* AOwner, data::TQDConnection& Connexion);
    ~TCadreInformationEtat() override;

    // Shows the row modally; a row that does not exist raises before anything shows.
    static void Execute(QWidget* AOwner, data::TQDConnection& Connexion, bool Modifiable, data::TID IDEtat);

    bool IsModifiable() const { return fIsModifiable; }
    void SetIsModifiable(bool Value);
    data::TID IDEtat() const { return fEtatCourant.ID; }
    // Reads the row and shows it; raises "Etat numero % non trouvé en base serveur" when missing.
    void SetIDEtat(data::TID Value);
    std::string NomEtat() const;
    const session::TSQLEtats& EtatCourant() const { return fEtatCourant; }

    // "Sauvegarde": writes the columns that were changed, and the file when its text was edited.
    void Sauvegarde();
    // Replaces the row's file by a disk file, once it reads as a report.
    void ActionLoadToBDDExecute();
    // The image of the popup's entry, given to the button last chosen.
    void ChoisitImage(int image);

    QTabWidget* PageControl = nullptr;
    QLineEdit* EdNom = nullptr;
    QLineEdit* EdID = nullptr;
    QLineEdit* EdPere = nullptr;
    QPushButton* EDImageIndex = nullptr;
    QPushButton* EDImageSelectedIndex = nullptr;
    QCheckBox* EdIsDesactive = nullptr;
    QCheckBox* EdIsComptable = nullptr;
    QPlainTextEdit* EdDescriptif = nullptr;
    QPlainTextEdit* EdFiltrage = nullptr;
    QCheckBox* EdArchiveFisacal = nullptr;
    QLabel* Label8 = nullptr;
    QListWidget* CbListeEtatTypeBase = nullptr;
    QPushButton* Tous = nullptr;
    QButtonGroup* RG_ETATDefaut = nullptr;
    QPlainTextEdit* cxRichEdit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QAction* ActionLoadToBDD = nullptr;
    QMenu* PopupMenuImages = nullptr;

private:
    void AfficheEtat();
    void AfficheFichier();
    static void Image(QPushButton& bouton, int image);
    static int Image(const QPushButton& bouton);

    data::TQDConnection& connexion_;
    bool fIsModifiable = false;
    session::TSQLEtats fEtatCourant;
    QPushButton* fSenderImage = nullptr;
    std::string fEtatStream;
    bool fichierEditable_ = false;
    bool typesModifies_ = false;
};

} // namespace ardela::ui
