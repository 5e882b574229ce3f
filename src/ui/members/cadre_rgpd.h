#pragma once

// Screen 21, the association's GDPR register: the contacts of the controller and of the
// data-protection officer, the data categories, the data items and the processing activities
// with their linked items, recipients, security measures and retention. The rules and the
// writes are the engine's (members/rgpd/registre_ecran.h); the screen shows and gathers.

#include "members/rgpd/registre_ecran.h"
#include "ui/shell/frame_cadre_detail.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace ardela::data {
class TQDCustomDataSet;
class TQDMemoryTable;
class TPisteAudit;
} // namespace ardela::data

namespace ardela::ui {

class FabriqueCadres;
class TCadreGrille_ArDeLaFC;

class TCadreRGPDDetail : public TFrameCadreDetail {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 21;
    // The register report of the server's store.
    static constexpr const char* kEtatRegistre = "LInformation\\Registre des activités de traitement.fr3";

    explicit TCadreRGPDDetail(QWidget* owner = nullptr);
    ~TCadreRGPDDetail() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;
    void AddDefaultMenu() override;

    // The refresh from the reference base, then its date stored; the menu item forces it.
    void MiseAJourRGPDDepuisBP();
    void ALCadreDeailUpdate();

    // The pages' actions, as their buttons run them.
    void EnregistreResponsable();
    void EnregistreDPO();
    void CategorieNouvelle();
    void CategorieValider();
    void CategorieAnnuler();
    void CategorieEffacer();
    void DonneeNouvelle();
    void DonneeDuplique();
    void DonneeValider();
    void DonneeAnnuler();
    void DonneeEffacer();
    void DonneeRecharge();
    void AjouteCategorie();
    void TraitementNouveau();
    void TraitementValider();
    void TraitementAnnuler();
    void TraitementEffacer();
    void TraitementRecharge();
    void AjouteDonneesTraitement();
    void RetireDonneesTraitement();
    void RecopieSecurite();
    void ImprimerTraitement();
    void ImprimerRegistre();

    QTabWidget* pgcRGPD = nullptr;
    QWidget* TSInformations = nullptr;
    QWidget* TSCategories = nullptr;
    QWidget* TSDonnees = nullptr;
    QWidget* TSTraitements = nullptr;
    QTabWidget* pgcRGPDTraitement = nullptr;
    QWidget* PanelDetailCategorie = nullptr;
    QWidget* PanelDetailDonnee = nullptr;

    // One action per button and menu item, by its caption within its page.
    struct Actions {
        QAction* Nouvelle = nullptr;
        QAction* Duplique = nullptr;
        QAction* Valider = nullptr;
        QAction* Annuler = nullptr;
        QAction* Effacer = nullptr;
        QAction* Recharge = nullptr;
    };
    Actions ActionsCategorie;
    Actions ActionsDonnee;
    Actions ActionsTraitement;
    QAction* ActionAjoutCategorie = nullptr;
    QAction* ActionAjouteDonnees = nullptr;
    QAction* ActionRetireDonnees = nullptr;
    QAction* ActionRecopieSecurite = nullptr;
    QAction* ActionImprimerTraitement = nullptr;
    QAction* ActionImprimerRegistre = nullptr;
    QAction* ActionForceMiseAJour = nullptr;

    TCadreGrille_ArDeLaFC* GrilleCategorie() const { return fCadreGrilleCategorieDonnee; }
    TCadreGrille_ArDeLaFC* GrilleDonnee() const { return fCadreGrilleDonnee; }
    TCadreGrille_ArDeLaFC* GrilleTraitement() const { return fCadreGrilleTraitement; }
    TCadreGrille_ArDeLaFC* GrilleDonneesDispo() const { return fCadreGrilleDonneesDispo; }
    TCadreGrille_ArDeLaFC* GrilleTraitementDonnee() const { return fCadreGrilleTraitementDonnee; }

private:
    // Editors bound by column name to the row of a page.
    struct Editeurs {
        std::map<std::string, QLineEdit*> Lignes;
        std::map<std::string, QPlainTextEdit*> Memos;
        std::map<std::string, QCheckBox*> Cases;
    };

    QWidget* CreePageInformations();
    QWidget* CreePageCategories();
    QWidget* CreePageDonnees();
    QWidget* CreePageTraitements();
    QWidget* CreeSousPageSecurite();
    QAction* Action(const QString& caption, std::function<void()> handler);
    QToolButton* Bouton(QAction* action, QWidget* parent);
    QLineEdit* Ligne(Editeurs& editeurs, const std::string& colonne, QWidget* parent);
    QPlainTextEdit* Memo(Editeurs& editeurs, const std::string& colonne, QWidget* parent);
    QCheckBox* Case(Editeurs& editeurs, const std::string& colonne, const QString& caption, QWidget* parent);
    void Aide(const std::string& page);
    void EnregistreContacts(const std::map<std::string, QLineEdit*>& edits, const std::string& cleMail);

    void Affiche(const Editeurs& editeurs, const data::TSQLRecord& row);
    void Recueille(const Editeurs& editeurs, data::TSQLRecord& row) const;
    void Marque(const std::vector<members::MarqueErreur>& marques);
    void EffaceMarques();

    // The pages: a list is open only while its page is shown.
    void PageChangee(int index);
    bool QuittePage(QWidget* page);
    void ShowCategorieDonnee();
    void HideCategorieDonnee();
    void ShowDonnees();
    void HideDonnees();
    void ShowTraitements();
    void HideTraitements();
    struct Lookup {
        std::string Champ;
        data::TQDMemoryTable* Valeurs;
    };
    TCadreGrille_ArDeLaFC* CreeGrille(QWidget* panel, const std::string& table,
                                      data::TQDCustomDataSet& dataset, const std::string& champs,
                                      const std::string& store, const std::vector<Lookup>& lookups,
                                      const std::function<void()>& apresDeplacement);
    // The list reads its rows again and goes to that row (none for 0).
    void Relit(TCadreGrille_ArDeLaFC* grille, data::TQDCustomDataSet& dataset, data::TID id);
    void AfficheDonnee();
    // The item's editors into the row being typed.
    void RecueilleDonnee();
    void AfficheTraitement();
    void Imprime(const std::string& filtre, data::TID activite);
    void AfterCategorieScroll();
    void AfterDonneeScrol();
    void AfterTraitementScroll();
    void RafraichitDonneesTraitement();
    void CreeLookups();
    void RemplitCombos();
    // Question 103 over a pending change of a page: false when the person keeps the page.
    bool ConfirmeSortie(bool edition, bool insertion, const std::function<void()>& valider,
                        const std::function<void()>& annuler);
    // Runs a write; its refusal or failure is shown and answers false.
    bool Tente(const std::function<void()>& travail);
    // An editor was changed: the page's row is being typed.
    void EntreEdition(bool& edition);

    std::unique_ptr<members::TRegistreRGPD> registre_;
    TCadreGrille_ArDeLaFC* fCadreGrilleCategorieDonnee = nullptr;
    TCadreGrille_ArDeLaFC* fCadreGrilleDonnee = nullptr;
    TCadreGrille_ArDeLaFC* fCadreGrilleTraitement = nullptr;
    TCadreGrille_ArDeLaFC* fCadreGrilleDonneesDispo = nullptr;
    TCadreGrille_ArDeLaFC* fCadreGrilleTraitementDonnee = nullptr;
    std::shared_ptr<data::TQDCustomDataSet> fRGPDCategorieDonnee;
    std::shared_ptr<data::TQDCustomDataSet> fRGPDDonnee;
    std::shared_ptr<data::TQDCustomDataSet> fRGPDTraitement;
    std::shared_ptr<data::TQDCustomDataSet> fRGPDTraitementDonnee;
    std::shared_ptr<data::TQDCustomDataSet> fRGPDDonneesDispo;
    std::unique_ptr<data::TQDMemoryTable> flookupTypeChamp1;
    std::unique_ptr<data::TQDMemoryTable> flookupTypeChamp2;
    std::unique_ptr<data::TQDMemoryTable> flookupCategorieeDonnee1;
    std::unique_ptr<data::TQDMemoryTable> flookupCategorieeDonnee2;
    std::unique_ptr<data::TQDMemoryTable> flookupCategorieeDonnee;
    std::vector<std::pair<data::TID, std::string>> fRGPDCategorieR90;
    std::vector<std::pair<data::TID, std::string>> fRGPDCategorieCNIL;
    bool fTraitementConnected = false;
    QWidget* pageCourante_ = nullptr;
    bool retourPage_ = false;

    // The rows being typed; an ID of 0 is a new row.
    data::TSQLRGPDCategorieDonnee categorie_;
    data::TSQLRGPDDonnee donnee_;
    data::TSQLRGPDTraitement traitement_;
    bool categorieEdition_ = false;
    bool donneeEdition_ = false;
    bool traitementEdition_ = false;
    bool chargement_ = false;

    std::map<std::string, QLineEdit*> responsable_;
    std::map<std::string, QLineEdit*> dpo_;
    Editeurs edCategorie_;
    Editeurs edDonnee_;
    Editeurs edTraitement_;
    QSpinBox* DureeConservation = nullptr;
    QLineEdit* TypeChamp = nullptr;
    QComboBox* CategorieDonnee = nullptr;
    QComboBox* Origine = nullptr;
    QComboBox* CategorieR90 = nullptr;
    QComboBox* CategorieCNIL = nullptr;
    QCheckBox* TransfertHorsUE = nullptr;
    std::map<std::string, QCheckBox*> mesures_;
    std::vector<QWidget*> marques_;
};

void RegisterCadreRGPD(FabriqueCadres& fabrique);

} // namespace ardela::ui
