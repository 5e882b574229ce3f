#pragma once

// The editor of the official chart of the working year: the terminal visible accounts by class,
// the settings and the budget of one of them, its removal through the wizard; once left after a
// change, the users' copies of the chart are brought up to date.

#include "data/model/records_accounting.h"
#include "ui/shell/frame_cadre_detail.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;

namespace ardela::ui {

class FabriqueCadres;

class TCadreEditPlanComptable : public TFrameCadreDetail {
public:
    explicit TCadreEditPlanComptable(QWidget* owner = nullptr);

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;
    void AddDefaultMenu() override;

    // The class tab by index (8: every class) and the row by account number.
    void ChoisitClasse(int Index);
    bool Selectionne(const std::string& Numero);
    std::vector<std::string> NumerosAffiches() const;
    bool EnEdition() const { return FEdition; }
    bool Modifie() const { return fModifie; }
    void Valider();
    void Annuler();

    QTabBar* TabControl1 = nullptr;
    QTableWidget* Grille = nullptr;
    QGroupBox* GBCompte = nullptr;
    QLabel* Warning = nullptr;
    QLabel* RacineCompTable = nullptr;
    QLabel* RacinePerso = nullptr;
    QLineEdit* DBEdit2 = nullptr;
    QLineEdit* DBEdit4 = nullptr;
    QCheckBox* DBMutualisation = nullptr;
    QCheckBox* CBCompteNominatif = nullptr;
    QCheckBox* CBCompteDefaut = nullptr;
    QCheckBox* DonneRecuFiscal = nullptr;
    QComboBox* DBComboSecteur = nullptr;
    QLabel* TBudget = nullptr;
    QLineEdit* Budget = nullptr;
    QTableWidget* JvDBGrid1 = nullptr; // the keywords of the account's root
    QPushButton* AjouteMotClef = nullptr;
    QPushButton* SupprimeMotClef = nullptr;
    QPushButton* BPNouveau = nullptr;
    QPushButton* BPEfface = nullptr;
    QPushButton* BPValider = nullptr;
    QPushButton* BPCancel = nullptr;
    QPushButton* EditBanque = nullptr;
    QAction* ActionRecopieBudget = nullptr;
    QAction* ActionBudgetOff = nullptr;
    QAction* ActionResetNonCerfa = nullptr;

private:
    void FormShow();
    // The hidden accounts that generated entries of the year are shown again.
    void AutoUpdateCompteVisible();
    void ChargePlan();
    void AppliqueFiltre();
    void AfficheLigne();
    void AfficheBudget(const std::string& Numero);
    void MetEnEdition();
    void SetEtatBoutons();
    void BPNouveauClick();
    void EditBanqueClick();
    void RecopieBudgetClick();
    void BudgetOffClick();
    void ResetNonCerfaClick();
    // The percentage typed in the input box; none when it was cancelled.
    std::optional<foundation::Money> DemandePourcentage(const std::string& Prompt, const std::string& Defaut);
    void RechargeGrille();
    void BPEffaceClick();
    void ChargeMotsClefs();
    void AjouteMotClefClick();
    void SupprimeMotClefClick();
    void Propage();
    data::TSQLPlanComptableOfficiel* Courant();

    std::vector<data::TSQLPlanComptableOfficiel> FPlan;
    std::vector<std::pair<std::string, std::string>> FPlanOfficiel; // number, label: the whole chart
    std::array<std::string, 4> FCompteDefautActuel;
    std::string FCompte;
    std::string FRacine; // the official root of the current account
    bool FIsNMoins1Cloture = false;
    bool FIsPlanEditable = false;
    bool FEdition = false;
    bool FAffiche = false; // the controls are being filled: their signals wait
    bool fModifie = false;
    std::int64_t fBudgetValue = 0;
};

void RegisterEditPlanComptable(FabriqueCadres& fabrique);

} // namespace ardela::ui
