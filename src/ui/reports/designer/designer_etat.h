#pragma once
// The report designer: the template of the report module laid out as its bands and objects,
// a panel of the properties of what is selected, the datasets with their SQL and parameters,
// the script with the functions it may call, and the first page built as it stands. It saves
// to the store the report came from, or to the user's store when that one is not the user's
// to write; a template nobody changed is saved as the very bytes it was read from.
#include "foundation/core/date_time.h"
#include "session/reports/fast_report.h"
#include "session/reports/report_template.h"

#include <QDialog>

#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFormLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;

namespace ardela::foundation {
class TFileProvider;
} // namespace ardela::foundation

namespace ardela::ui {

class PageDesigner;

class TDesignerEtat : public QDialog {
    Q_OBJECT
public:
    // MesEtats: the user's store (not owned), where a report of a store the user may not write
    // is saved; MagasinServeur: the user may write the server's store.
    TDesignerEtat(session::TFastReport& Report, foundation::TFileProvider* MesEtats, bool MagasinServeur,
                  QWidget* parent);
    ~TDesignerEtat() override;

    session::ReportTemplate& Modele() { return modele_; }
    bool Modifie() const { return modifie_; }
    // The template as a save writes it.
    std::string Texte() const;
    // The model changed: the page, the panels and the first page follow.
    void Change();

    // The objects and bands added where the selection is (a band first when none is chosen).
    void AjouteTexte();
    // A text showing a field of the band's dataset, "[DataSet."Field"]", the field asked.
    void AjouteChamp();
    void AjouteImage();
    void AjouteObjet(session::ReportObjectKind Kind);
    void AjouteBande(session::ReportBandKind Kind);
    void Supprime();
    // The SQL editor on the dataset of that row of the list; true when it was accepted.
    bool EditeSQL(int DataSet);
    bool EditeParametres(int DataSet);

    // Saves; SaveAs asks the name (in the report's folder). False when nothing was written.
    bool Enregistrer(bool SaveAs);
    // Builds the report as it stands and shows its first page beside the page.
    void RafraichitApercu();
    void Apercu();

    QToolBar* ToolBar = nullptr;
    QAction* actEnregistrer = nullptr;
    QAction* actEnregistrerSous = nullptr;
    QAction* actTexte = nullptr;
    QAction* actChamp = nullptr;
    QAction* actImage = nullptr;
    QAction* actLigne = nullptr;
    QAction* actCadre = nullptr;
    QAction* actSupprimer = nullptr;
    QAction* actApercu = nullptr;
    QTabWidget* Onglets = nullptr;
    PageDesigner* Page = nullptr;
    QWidget* Proprietes = nullptr;
    QLabel* ApercuDirect = nullptr;
    QLabel* LblErreur = nullptr;
    QListWidget* DataSets = nullptr;
    QWidget* ProprietesDataSet = nullptr;
    QPlainTextEdit* Script = nullptr;
    QTreeWidget* Fonctions = nullptr;
    QLabel* AideFonction = nullptr;

protected:
    void done(int result) override;

private:
    void RemplitProprietes();
    void RemplitDataSets();
    void RemplitProprietesDataSet();
    void RemplitFonctions();
    // The template read back from its text; false (the person told why) when it is not whole.
    bool Valide(std::string& texte) const;
    // The band where an object goes: the selected one, else the first.
    int BandeCible();
    // Names of the fields the template shows of that dataset.
    std::vector<std::string> ChampsConnus(const std::string& DataSet) const;
    std::string DemandeNom(foundation::TFileProvider& Magasin, const std::string& Propose) const;

    session::TFastReport& report_;
    foundation::TFileProvider* mesEtats_;
    bool magasinServeur_;
    session::ReportTemplate modele_;
    std::string origine_;
    bool modifie_ = false;
    bool enregistre_ = false;
    QTimer* minuterie_ = nullptr;
};

// The name of the copy a developer's edit first writes into "Sauvegarde": the time as
// "yyyy-mm-dd hh-mm-zzz ", then the report's file name when its folder lies inside one of the
// program's folders (letter case ignored), else its full name with every folder delimiter as
// "_", then ".fr3".
std::string NomCopieEdition(const std::string& Fichier, const std::vector<std::string>& DossiersProgramme,
                            foundation::TDateTime Maintenant);
// Writes that copy of the report from its store into the user-data folder's "Sauvegarde/";
// answers the file written.
std::string CopieAvantEdition(foundation::TFileProvider& Magasin, const std::string& Fichier);

// Installs the designer for the report modules of the program while it lives.
class ScopedDesignerEtat {
public:
    ScopedDesignerEtat();
    ~ScopedDesignerEtat();
    ScopedDesignerEtat(const ScopedDesignerEtat&) = delete;
    ScopedDesignerEtat& operator=(const ScopedDesignerEtat&) = delete;

private:
    session::TDesignerEtat previous_;
};

} // namespace ardela::ui
