/*
 * Checks TElementPlan, which takes its figures by column name from a dataset's row and derives
 * balances, percentages and display texts from them. The third constructor argument chooses
 * between an account and an analytic code, and with it the sign of the balance and the budget
 * columns that are read. Ligne builds the one-row datasets; Add sums a row into the element and
 * Reset clears the totals.
 */
#include "accounting/balances/element_plan.h"

#include "data/connection/qd_memory_table.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using data::TFieldType;
using foundation::Money;
using foundation::Value;

// One row of an account tree's dataset; the amounts as text, as some datasets give them.
std::unique_ptr<data::TQDMemoryTable> Ligne(const std::vector<std::pair<const char*, Value>>& cells)
{
    // The columns are just those of the cells given, so a test gets a missing column by leaving it
    // out. Fields are defined before Open, and the row is posted before the element reads it.
    auto table = std::make_unique<data::TQDMemoryTable>();
    for (const auto& [name, value] : cells) {
        table->AddFieldDef(
            name, value.Kind() == foundation::ValueKind::Int64 ? TFieldType::ftInteger : TFieldType::ftString,
            60);
    }
    table->Open();
    table->Append();
    for (const auto& [name, value] : cells) {
        table->SetFieldValue(name, value);
    }
    table->Post();
    return table;
}

// 150 debit and 50 credit give 100 on a debit account and 50 - 150 = -100 on a credit account. An
// analytic code gives -100 although its Credit flag is 0.
TEST(ElementPlan, TheBalanceTakesTheSideOfTheAccountOrOfTheAnalyticCode)
{
    const struct {
        const char* what;
        Value credit;
        bool analytique;
        Money solde;
    } cases[] = {
        {"a debit account", Value(std::int64_t{0}), false, Money::FromUnits(100)},
        {"a credit account, integer flag", Value(std::int64_t{1}), false, Money::FromUnits(-100)},
        {"a credit account, text flag", Value("1"), false, Money::FromUnits(-100)},
        {"an analytic code reads credit minus debit", Value(std::int64_t{0}), true, Money::FromUnits(-100)},
    };
    for (const auto& c : cases) {
        const auto table = Ligne({{"Numero", Value("606")},
                                  {"Intitule", Value("Achats")},
                                  {"TotalDebit", Value("150")},
                                  {"TotalCredit", Value("50,00")},
                                  {"Credit", c.credit}});
        const TElementPlan element(2024, *table, c.analytique, "(compte like '606')");
        EXPECT_EQ(element.SoldeCourant(), c.solde) << c.what;
        EXPECT_EQ(element.Numero(), "606");
    }
}

TEST(ElementPlan, FiguresAddUpAndMissingOrUnreadableColumnsCountAsZero)
{
    const auto table = Ligne({{"Numero", Value("6")},
                              {"TotalDebit", Value("10,5")},
                              {"TotalCredit", Value("abc")},
                              {"Budget", Value("40")},
                              {"SoldeAnterieurNMoins1", Value("4")},
                              {"BudgetCredit", Value("9")}});
    TElementPlan element(2024, *table, false, {});
    EXPECT_EQ(element.TotalCredit(), Money{});
    EXPECT_EQ(element.BudgetCredit(), Money{}) << "an account node reads no analytic budget";
    element.Add(*table);
    EXPECT_EQ(element.TotalDebit(), Money::FromCents(2100));
    EXPECT_EQ(element.Budget(), Money::FromUnits(80));
    // The percentage is worked out from the sums, not added up: (10.5 + 10.5) / (4 + 4) is 262.50
    // %, where two added ones would give 525.
    EXPECT_EQ(element.PourcSoldeAnterieurNMoins1(), Money::FromCents(26250));
    element.Reset();
    EXPECT_EQ(element.TotalDebit(), Money{});
    EXPECT_EQ(element.PourcSoldeAnterieurNMoins1(), Money{});

    // The same row as an analytic code: the 9 under BudgetCredit is counted twice, the 40 under
    // Budget is ignored.
    TElementPlan code(2024, *table, true, {});
    code.Add(*table);
    EXPECT_EQ(code.BudgetCredit(), Money::FromUnits(18));
    EXPECT_EQ(code.Budget(), Money{});
}

TEST(ElementPlan, TheBudgetTextsSayTheYearAndWhetherThereIsABudget)
{
    const auto avec = Ligne({{"Budget", Value("400")}, {"PourcentageRealise", Value("25,5")}});
    EXPECT_TRUE(TElementPlan(2024, *avec, false, {}).BudgetSt().starts_with("Budget 2024\n"));
    EXPECT_TRUE(TElementPlan(2024, *avec, false, {}).BudgetSt().ends_with("400,00 € (25,5 %)"));
    // A missing column for 2023 and a budget of 0 below give the same wording, so zero counts as
    // no budget.
    EXPECT_EQ(TElementPlan(2024, *avec, false, {}).BudgetNmoins1St(), "Budget2023\n(non défini)");
    const auto sans = Ligne({{"Budget", Value("0")}});
    EXPECT_EQ(TElementPlan(2024, *sans, false, {}).BudgetSt(), "Budget2024\n(non défini)");
}

} // namespace
} // namespace ardela::accounting
