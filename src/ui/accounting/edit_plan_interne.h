/*
 * Declares a detail frame that pairs a grid of numbered accounts with edit fields for the selected
 * one. The shell drives it through Connect and DeConnect, while callers move it with Selectionne
 * and finish an input with Valider or Annuler. The plan, the two budget amounts and the modified
 * flag are kept as members beside the widgets that show them.
 */
#pragma once

// The internal chart of the working user, year and sector: each terminal account's realised
// balances over three years, and its budget with the part kept for cost sharing.

#include "ui/shell/frame_cadre_detail.h"

#include <cstdint>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ardela::ui {

class FabriqueCadres;

class TCadreEditPlanInterne : public TFrameCadreDetail {
public:
    explicit TCadreEditPlanInterne(QWidget* owner = nullptr);

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;

    bool Selectionne(const std::string& Numero);
    std::vector<std::string> NumerosAffiches() const;
    bool Modifie() const { return fModifie; }
    void Valider();
    void Annuler();

    QTableWidget* Grille = nullptr;
    QLineEdit* DBEdit2 = nullptr;
    QLineEdit* Budget = nullptr;
    QLineEdit* BudgetDontMutualisation = nullptr;
    QLineEdit* VSolde = nullptr;
    QLineEdit* VSoldeNMoins1 = nullptr;
    QLineEdit* VSoldeNMoins2 = nullptr;
    QLabel* TSoldeAnterieurNMoins1 = nullptr;
    QLabel* TSoldeAnterieurNMoins2 = nullptr;
    QLabel* TSoldeAnterieurNMoins3 = nullptr;
    QLabel* TBudget = nullptr;
    QLabel* TBudgetNMoins1 = nullptr;
    QPushButton* BPValider = nullptr;
    QPushButton* Button1 = nullptr;

private:
    void AfficheLigne();
    void MetAJourModifie();
    std::string Courant() const;

    // A vector keeps the order in which accounts are added and does not itself refuse a number
    // given twice.
    std::vector<std::pair<std::string, std::string>> FPlan; // number, label
    // Whole numbers, so comparing an amount with the stored one is exact.
    std::int64_t FBudgetValue = 0;
    std::int64_t FBudgetDontMutualisationValue = 0;
    std::string FIntitule;
    bool fModifie = false;
    bool FAffiche = false;
};

void RegisterEditPlanInterne(FabriqueCadres& fabrique);

} // namespace ardela::ui
