#pragma once

#include "foundation/core/money.h"

#include <functional>
#include <string>

namespace ardela::data {
class TQDCustomDataSet;
}

namespace ardela::accounting {

// One node of an account tree: the figures of an account or of an analytic code read from the
// current row of a dataset, and the where-clause on `Ecriture` that selects its ledger lines.
class TElementPlan {
public:
    // AnneeExercice is the number of the current fiscal year, shown in the budget texts.
    TElementPlan(int AnneeExercice, const data::TQDCustomDataSet& TablePlan, bool IsNodeAnaGene,
                 std::string FiltreEcriture);

    // Adds the current row's figures to the node.
    void Add(const data::TQDCustomDataSet& TablePlan);
    void Reset();

    const std::string& Numero() const { return FNumero; }
    const std::string& Intitule() const { return FIntitule; }
    foundation::Money TotalDebit() const { return FTotalDebit; }
    foundation::Money TotalCredit() const { return FTotalCredit; }
    foundation::Money Budget() const { return FBudget; }
    foundation::Money SoldeAnterieurNMoins1() const { return FSoldeAnterieurNMoins1; }
    foundation::Money BudgetCredit() const { return FBudgetCredit; }
    foundation::Money BudgetDebit() const { return FBudgetDebit; }
    const std::string& FiltreEcriture() const { return FFiltreEcriture; }
    bool Credit() const { return FCredit; }
    bool IsNodeAnaGene() const { return FIsNodeAnaGene; }
    // Credit minus debit for a credit account or an analytic code, else debit minus credit.
    foundation::Money SoldeCourant() const;
    foundation::Money PourcSoldeAnterieurNMoins1() const;
    std::string BudgetSt() const;
    std::string BudgetNmoins1St() const;

private:
    bool FIsNodeAnaGene;
    foundation::Money FPourcentageRealise;
    foundation::Money FTotalDebit;
    foundation::Money FTotalCredit;
    foundation::Money FBudget;
    foundation::Money FBudgetNmoins1;
    foundation::Money FSoldeAnterieurNMoins1;
    foundation::Money FPourcentageRealiseNMoins1;
    foundation::Money FBudgetCredit;
    foundation::Money FBudgetDebit;
    std::string FFiltreEcriture;
    std::string FNumero;
    std::string FIntitule;
    bool FCredit = false;
    int annee_;
};

using TElementPlanEvent = std::function<void(void* Sender, const TElementPlan& ElementPlan)>;

} // namespace ardela::accounting
