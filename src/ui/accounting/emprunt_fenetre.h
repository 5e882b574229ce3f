#pragma once

// The loans window: the lender, terms and accounts of each loan, its repayment schedule typed by
// hand or computed as constant annuities, and the entries frame of the selected loan.

#include "data/model/records_immobilisations.h"
#include "ui/accounting/editeur_maitre_detail.h"

#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace ardela::ui {

class FabriqueCadres;

class LigneEnSaisie;
class SelecteurCompteInterne;
class TAdresse;

class TGereEmprunt : public TEditeurMaitreDetail {
    Q_OBJECT

public:
    TGereEmprunt(QWidget* owner, session::IBaseComptable& Base);
    ~TGereEmprunt() override;

    // The window of the main window's action: shown modally over `parent`, freed once closed.
    // The multi-line entry that the user asks to see closes it and is answered.
    static std::optional<std::int64_t> Execute(session::IBaseComptable& Base, QWidget* parent);

    bool SelectionneEmprunt(std::int32_t Numero);
    bool SelectionneLigne(std::int32_t Numero);
    const data::TSQLEmprunt& Emprunt() const { return emprunt_; }
    const data::TSQLLigneEmprunt& Ligne() const { return ligne_; }
    Etat EtatEmprunt() const { return etatEmprunt_; }
    Etat EtatLigne() const { return etatLigne_; }
    void MetAJourActions() override;

    QTabWidget* Onglets = nullptr;
    QWidget* PagePreteur = nullptr;
    QWidget* PagePret = nullptr;
    QWidget* PageComptable = nullptr;
    QWidget* PagePlan = nullptr;
    QWidget* PageEcritures = nullptr;

    TCadreGrille_ArDeLaFC* fGrilleEmprunt = nullptr;
    TCadreGrille_ArDeLaFC* fGrilleLigneEmprunt = nullptr;

    QLineEdit* EditPreteurNom = nullptr;
    // The lender's address, in the columns "Preteur_…".
    TAdresse* Adresse = nullptr;
    QLineEdit* EditNatureGarantie = nullptr;
    QLabel* LabelMontantDiffere = nullptr;
    QLineEdit* EditMontantDiffere = nullptr;
    QLineEdit* EditDatePret = nullptr;

    QLineEdit* EditMontant = nullptr;
    QDoubleSpinBox* SpinDuree = nullptr;
    QLineEdit* EditDateAnniversaire = nullptr;
    QButtonGroup* GroupeTypeInteret = nullptr;
    QRadioButton* RadioVariable = nullptr;
    QRadioButton* RadioFixe = nullptr;
    QLineEdit* EditTaux = nullptr;
    QLineEdit* EditTauxMax = nullptr;
    QLineEdit* EditTauxMin = nullptr;
    QButtonGroup* GroupePeriodicite = nullptr;
    QButtonGroup* GroupeAssurance = nullptr;
    QLineEdit* EditAssuranceFixe = nullptr;
    QLineEdit* EditPourcentageAssurance = nullptr;

    QLineEdit* EditCompteEmprunt = nullptr;
    QLineEdit* EditCompteRembInteret = nullptr;
    QLineEdit* EditCompteRembAssurance = nullptr;
    // The internal accounts of the loan, interest and insurance accounts, each among those
    // linked to its official account.
    std::unique_ptr<SelecteurCompteInterne> GereCompteInterneemprunt;
    std::unique_ptr<SelecteurCompteInterne> GereCompteInternerembinteret;
    std::unique_ptr<SelecteurCompteInterne> GereCompteInternerembassurance;
    QLineEdit* EditAnalytique1 = nullptr;
    QLineEdit* EditAnalytique2 = nullptr;
    QLineEdit* EditAnalytique3 = nullptr;

    QLineEdit* EditDateLigne = nullptr;
    QLineEdit* EditCapital = nullptr;
    QLineEdit* EditInteret = nullptr;
    QLineEdit* EditAssurance = nullptr;

    QAction* ActionNouveau = nullptr;
    QAction* ActionValider = nullptr;
    QAction* ActionAnnuler = nullptr;
    QAction* ActionEffacer = nullptr;
    QAction* ActionNouvelleLigne = nullptr;
    QAction* ActionValiderLigne = nullptr;
    QAction* ActionAnnulerLigne = nullptr;
    QAction* ActionEffacerLigne = nullptr;
    QAction* ActionEffacerLignes = nullptr;
    QAction* ActionCalculPlan = nullptr;
    // "Imprimer": the reference base's default loan report; present, hidden unless shown.
    QAction* ActionImprimer = nullptr;

private:
    QWidget* CreePagePreteur();
    QWidget* CreePagePret();
    QWidget* CreePageComptable();
    QWidget* CreePagePlan();
    void ChargeEmprunts(std::int32_t Numero);
    void ChargeLignes(std::int32_t Numero);
    void ScrollEmprunt();
    void ScrollLigne();
    void AfficheEmprunt();
    void AfficheLigne();
    // False, with the message shown, when a typed date, amount or rate is not one.
    bool LitEmprunt();
    bool LitLigne();
    void AppliqueTypeInteret();
    void Modifie(bool ligne);

    void Nouveau();
    void Valider();
    void Annuler();
    void Effacer();
    void NouvelleLigne();
    void ValiderLigne();
    void AnnulerLigne();
    void EffacerLigne();
    void EffacerLignes();
    void CalculPlan();
    void Imprimer();
    void ChangePage(int index);

    std::unique_ptr<ListeMaitreDetail> emprunts_;
    std::unique_ptr<ListeMaitreDetail> lignes_;
    // The loan's columns that data-aware controls edit.
    std::unique_ptr<LigneEnSaisie> saisieEmprunt_;
    data::TSQLEmprunt emprunt_;
    data::TSQLLigneEmprunt ligne_;
    Etat etatEmprunt_ = Etat::Consultation;
    Etat etatLigne_ = Etat::Consultation;
    bool affichage_ = false;
    QWidget* FLasPage = nullptr;
};

// Offers the window as the utility of its menu action.
void RegisterGereEmprunt(FabriqueCadres& fabrique);

} // namespace ardela::ui
