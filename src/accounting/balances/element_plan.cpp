/*
 * Holds the figures of one account or analytic code, read from the current row of a dataset, and
 * derives its balance and budget texts from them. The flag given at construction decides which
 * columns are read and which sign the balance takes. The balance isn't stored but worked out at
 * each call, so it follows the totals after rows are added or the sums cleared.
 */
#include "accounting/balances/element_plan.h"

#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/amount_text.h"
#include "foundation/format/format.h"

namespace ardela::accounting {

namespace {

using foundation::Money;

// Amounts are read as text through the tolerant parse: a column the dataset lacks, or a text
// that is no number, counts as 0.
Money Montant(const data::TQDCustomDataSet& table, const char* colonne)
{
    const int field = table.FindField(colonne);
    if (field < 0) {
        return {};
    }
    return foundation::StrToMontantDef(table.Cell(field).ToTextOr("", foundation::FrenchFormatSettings()),
                                       {});
}

std::string Texte(const data::TQDCustomDataSet& table, const char* colonne)
{
    const int field = table.FindField(colonne);
    return field < 0 ? std::string() : table.Cell(field).ToTextOr("");
}

// A Boolean column, or an integer one where 1 is true.
bool Booleen(const data::TQDCustomDataSet& table, const char* colonne)
{
    const int field = table.FindField(colonne);
    if (field < 0) {
        return false;
    }
    // An integer is true only when it is exactly 1, so 2 or -1 reads as false.
    const auto& valeur = table.Cell(field);
    return valeur.Kind() == foundation::ValueKind::Boolean ? valeur.ToBoolean() : valeur.ToInt64Or(0) == 1;
}

std::string TexteBudget(int annee, Money budget, Money pourcentage)
{
    const auto& settings = foundation::FrenchFormatSettings();
    // A budget of 0, be it a real zero or a column that the dataset lacks, is shown as undefined
    // and without a percentage.
    if (budget.IsZero()) {
        return "Budget" + std::to_string(annee) + "\n(non défini)";
    }
    return "Budget " + std::to_string(annee) + "\n" +
           foundation::FormatCurr("### ### ##0.00 €", budget, settings) + " (" +
           foundation::FormatCurr("0.0 %", pourcentage, settings) + ")";
}

} // namespace

TElementPlan::TElementPlan(int AnneeExercice, const data::TQDCustomDataSet& TablePlan, bool IsNodeAnaGene,
                           std::string FiltreEcriture)
    : FIsNodeAnaGene(IsNodeAnaGene), FFiltreEcriture(std::move(FiltreEcriture)), annee_(AnneeExercice)
{
    FNumero = Texte(TablePlan, "Numero");
    FIntitule = Texte(TablePlan, "Intitule");
    FTotalDebit = Montant(TablePlan, "TotalDebit");
    FTotalCredit = Montant(TablePlan, "TotalCredit");
    FPourcentageRealise = Montant(TablePlan, "PourcentageRealise");
    // An analytic code has a credit and a debit budget, while an account has a single one, with
    // the previous year's figures and its normal side.
    if (FIsNodeAnaGene) {
        FBudgetCredit = Montant(TablePlan, "BudgetCredit");
        FBudgetDebit = Montant(TablePlan, "BudgetDebit");
    } else {
        FSoldeAnterieurNMoins1 = Montant(TablePlan, "SoldeAnterieurNMoins1");
        FBudgetNmoins1 = Montant(TablePlan, "BudgetNMoins1");
        FPourcentageRealiseNMoins1 = Montant(TablePlan, "PourcentageRealiseNMoins1");
        FBudget = Montant(TablePlan, "Budget");
        FCredit = Booleen(TablePlan, "Credit");
    }
}

void TElementPlan::Add(const data::TQDCustomDataSet& TablePlan)
{
    if (FIsNodeAnaGene) {
        FBudgetCredit += Montant(TablePlan, "BudgetCredit");
        FBudgetDebit += Montant(TablePlan, "BudgetDebit");
        return;
    }
    // Only sums grow here: number, title, filter and normal side stay those of the row given to
    // the constructor.
    FSoldeAnterieurNMoins1 += Montant(TablePlan, "SoldeAnterieurNMoins1");
    FTotalDebit += Montant(TablePlan, "TotalDebit");
    FTotalCredit += Montant(TablePlan, "TotalCredit");
    FBudget += Montant(TablePlan, "Budget");
}

void TElementPlan::Reset()
{
    // These are the four sums that Add builds up for an ordinary account, so such a node can be
    // cleared and filled again without being rebuilt.
    FSoldeAnterieurNMoins1 = {};
    FTotalDebit = {};
    FTotalCredit = {};
    FBudget = {};
}

Money TElementPlan::SoldeCourant() const
{
    // With 500 of credit and 200 of debit, a credit account or an analytic code gives 300, and a
    // debit account -300.
    return FCredit || FIsNodeAnaGene ? FTotalCredit - FTotalDebit : FTotalDebit - FTotalCredit;
}

Money TElementPlan::PourcSoldeAnterieurNMoins1() const
{
    // The result is the current balance as a percentage of the previous one: 1500 against 1200
    // gives 125. A previous balance of zero gives 0 instead of a division by zero.
    if (FSoldeAnterieurNMoins1.IsZero()) {
        return {};
    }
    return Money::FromDouble(SoldeCourant().ToDouble() * 100 / FSoldeAnterieurNMoins1.ToDouble());
}

std::string TElementPlan::BudgetSt() const
{
    return TexteBudget(annee_, FBudget, FPourcentageRealise);
}

std::string TElementPlan::BudgetNmoins1St() const
{
    return TexteBudget(annee_ - 1, FBudgetNmoins1, FPourcentageRealiseNMoins1);
}

} // namespace ardela::accounting
