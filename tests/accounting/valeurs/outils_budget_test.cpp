// The budget arithmetic of the chart editor's budget tools: a percentage applied to the cent,
// and the budget drawn from a balance above its class's threshold, to the cent then the unit,
// ties to even each time.
#include "accounting/valeurs/outils_budget.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::Money;

Money M(const char* texte)
{
    return Money::Parse(texte);
}

TEST(OutilsBudget, APercentageIsAppliedToTheCentTiesToEven)
{
    struct Cas {
        const char* budget;
        const char* pourcentage;
        const char* attendu;
    };
    const Cas cas[] = {
        {"1000", "-10", "900"},
        {"1000", "0", "1000"},
        {"1000", "2.5", "1025"},
        {"1.50", "1", "1.52"},   // 1,515: ties to the even cent
        {"2.50", "1", "2.52"},   // 2,525
        {"0.50", "1", "0.50"},   // 0,505
        {"0.70", "1", "0.71"},   // 0,707
        {"-1.50", "1", "-1.52"}, // a credit budget keeps its sign
        {"123.45", "-100", "0"}, // a fall of a hundred per cent
        {"0.01", "33.3333", "0.01"},
        {"922337203685.4775", "100", "1844674407370.96"}, // near the top of the range, no overflow
    };
    for (const auto& c : cas) {
        EXPECT_EQ(AppliquePourcentage(M(c.budget), M(c.pourcentage)), M(c.attendu))
            << c.budget << " " << c.pourcentage;
    }
}

TEST(OutilsBudget, ABalanceAboveItsClassThresholdGivesAWholeBudget)
{
    struct Cas {
        const char* solde;
        const char* total;
        const char* seuil;
        const char* pourcentage;
        std::optional<const char*> attendu;
    };
    const Cas cas[] = {
        {"99.99", "10000", "1", "0", std::nullopt}, // below 1 % of the class
        {"100", "10000", "1", "0", std::nullopt},   // at the threshold: not above it
        {"100.01", "10000", "1", "0", "100"},
        {"250.40", "10000", "1", "0", "250"},
        {"12.50", "100", "0", "0", "12"}, // ties to the even unit
        {"13.50", "100", "0", "0", "14"},
        {"12.495", "100", "0", "0", "12"}, // the cent first (12,50), then the unit
        {"1000", "5000", "1", "10", "1100"},
        {"1234.56", "5000", "1", "-10", "1111"}, // 1111,104 -> 1111,10 -> 1111
        {"-500", "-5000", "5", "0", "-500"},     // signs do not decide the threshold
        {"-40", "5000", "1", "0", std::nullopt},
        {"0", "0", "0", "0", std::nullopt}, // nothing realised, nothing budgeted
    };
    for (const auto& c : cas) {
        const auto budget = BudgetDepuisSolde(M(c.solde), M(c.total), M(c.seuil), M(c.pourcentage));
        if (c.attendu) {
            ASSERT_TRUE(budget.has_value()) << c.solde;
            EXPECT_EQ(*budget, M(*c.attendu)) << c.solde << " " << c.pourcentage;
        } else {
            EXPECT_FALSE(budget.has_value()) << c.solde;
        }
    }
}

} // namespace
} // namespace ardela::accounting
