#pragma once

#include "data/model/records_member_base.h"
#include "ui/perso/perso_definitions.h"

#include <QDialog>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace ardela::foundation {
class TFileProvider;
}

namespace ardela::data {
class TPisteAudit;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// What the field editor works with, taken from the open base by Execute.
struct TEditTablesPersoServices {
    data::TSQLRest* Rest = nullptr;                                   // the member base
    data::TPisteAudit* PisteAudit = nullptr;                          // the audit trail of the member base
    foundation::TFileProvider* FileProvider = nullptr;                // the base's file store
    std::vector<std::pair<std::int64_t, std::string>> CategoriesCNIL; // ID and name
    std::string AdresseDocumentation; // the documentation server, ending with "/"
};

// The entries of the type catalogue, in their fixed order.
struct TEntreeCatalogue {
    const char* Texte;
    data::TFieldType Type;
};
const std::vector<TEntreeCatalogue>& CatalogueTypes();
// The entry of a stored definition: the first storing its type, a text line or zone with a
// value list being a drop-down list; -1 for a type that no entry stores.
int EntreeDe(const data::TSQLTableFormat& definition);

// The dialog in which an administrator defines the user-defined fields of families and persons,
// with the GDPR description of each.
class TDBEditTablesPerso : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTypesOfferts = 7914;

    TDBEditTablesPerso(TEditTablesPersoServices services, std::string cheminRessources, int dataTypeAllowed,
                       QWidget* parent = nullptr);
    ~TDBEditTablesPerso() override;
    TDBEditTablesPerso(const TDBEditTablesPerso&) = delete;
    TDBEditTablesPerso& operator=(const TDBEditTablesPerso&) = delete;

    // Shows the dialog on the open base; true when it closed with OK after saving or erasing.
    static bool Execute(session::IBaseComptable& base, const std::string& adresseDocumentation);

    void ListeTablesChange();
    void ListeChampsClick();
    void NouveauClick();
    // False when a refusal kept the definition from being saved.
    bool ValiderClick();
    void AnnulerClick();
    void EffacerClick();
    void NouvelErgoClick();
    void ListeValeursClick();
    void AjouteValeursExistantesClick();
    void AideClick();

    bool IsModifiedListeChamps() const { return isModifiedListeChamps_; }
    bool IsModifiedChamp() const { return isModifiedChamp_; }
    const data::TSQLTableFormat& ChampCourant() const { return *fChampCourant; }
    const std::string& ChampCourantMemo() const { return fChampCourantMemo; }
    // The value list being edited, as the value-list dialog returns it.
    void SetChampCourantMemo(const std::string& memo);
    int TopLabelMax() const { return topLabelMax_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    const std::string& TableCourante() const;
    TDefinitions& ListeCourante();
    void AfficheChamp();
    void RemplitChampsControle();
    // Shows the default value in the editor of the chosen entry; reading follows the entry it
    // was shown for, so that a change of type carries the value over.
    void DefaultValue(const std::string& valeur);
    std::string DefaultValue() const;
    int EntreeChoisie() const;
    void Change();
    void MiseAJour();
    void Message(const std::string& texte);

    TEditTablesPersoServices services_;
    bool fAffichageEnCours = false;
    int topLabelMax_ = 41;
    std::string FCheminRessources;
    int FDataTypeAllowed;
    std::string fChampCourantMemo;
    std::unique_ptr<data::TSQLTableFormat> fChampCourant;
    std::unique_ptr<data::TSQLRGPDDonnee> fChampCourantRGPD;
    std::string fURLAide;
    bool isModifiedListeChamps_ = false;
    bool isModifiedChamp_ = false;
    std::map<std::string, TDefinitions> definitions_; // per table, read once
    int entreeDefaut_ = -1;                           // the entry whose editor shows the default value

    QListWidget* listeTables_;
    QListWidget* listeChamps_;
    QWidget* edition_;
    QLineEdit* nomChamp_;
    QLineEdit* libelle_;
    QComboBox* typeChamp_;
    QLineEdit* defautTexte_;
    QComboBox* defautCoche_;
    QDateEdit* defautDate_;
    QCheckBox* defautDateCoche_;
    QComboBox* defautListe_;
    QCheckBox* comptable_;
    QCheckBox* nonModifiable_;
    QLineEdit* commentaire_;
    QComboBox* ergo_;
    QPushButton* nouvelErgo_;
    QWidget* groupeMessage_;
    QRadioButton* pasDeTest_;
    QRadioButton* avertissement_;
    QRadioButton* bloquant_;
    QLineEdit* texteMessage_;
    QCheckBox* dependance_;
    QComboBox* champControle_;
    QLineEdit* finalite_;
    QCheckBox* isNominative_;
    QCheckBox* isSensible_;
    QCheckBox* isObligatoire_;
    QComboBox* categorieCNIL_;
    QPushButton* nouveau_;
    QPushButton* valider_;
    QPushButton* annuler_;
    QPushButton* effacer_;
    QPushButton* fermer_;
    QPushButton* listeValeurs_;
    QPushButton* ajouteValeurs_;
};

} // namespace ardela::ui
