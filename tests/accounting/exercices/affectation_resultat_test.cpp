// The allocation of the result: the six cases of its proposal, and its two entries posted together
// on the reserve account, dated after the closed period.
#include "accounting/exercices/affectation_resultat.h"

#include "accounting/saisie/saisie_fixture.h"
#include "data/model/records_accounting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;

Money Euros(std::int64_t euros)
{
    return Money::FromCents(euros * 100);
}

TEST(AffectationResultat, TheSixCasesOfTheProposal)
{
    // OD1 offsets the two results against each other and is the smaller of the balances on 120 and
    // 129; OD2 carries the difference to the reserve. With 1000 and 400, OD1 is 400 and OD2 is 600
    // taken from 120. Reversed, OD2 is still 600 but stands against 129.
    const struct {
        const char* quoi;
        int existantes;
        std::int64_t s120;
        std::int64_t s129;
        std::int64_t od1;
        std::int64_t od2;
        bool od2Sur120;
    } cas[] = {
        {"allocations already made", 1, 1500, 0, 0, 0, true},
        {"no result", 0, 0, 0, 0, 0, true},
        {"deficit only: credit 129, debit the reserve", 0, 0, 300, 0, 300, false},
        {"surplus only: debit 120, credit the reserve", 0, 1500, 0, 0, 1500, true},
        {"surplus above the deficit", 0, 1000, 400, 400, 600, true},
        {"deficit above the surplus", 0, 400, 1000, 400, 600, false},
        {"equal: OD1 alone, no entry of zero", 0, 700, 700, 700, 0, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        const auto p = ProposeAffectation(c.existantes, Euros(c.s120), Euros(c.s129));
        EXPECT_EQ(p.OD1, Euros(c.od1));
        EXPECT_EQ(p.OD2, Euros(c.od2));
        // With no second entry the side has no meaning, so it is left unchecked for zero amounts.
        if (!p.OD2.IsZero()) {
            EXPECT_EQ(p.OD2Sur120, c.od2Sur120);
            EXPECT_EQ(p.IsDebit(), !c.od2Sur120) << "the reserve line stands against 120 or 129";
        }
    }
}

// Adds the three accounts the allocation needs to the chart: surplus, deficit and reserve. 109999
// is left out, which the refusal test relies on.
class AffectationPostee : public testing::Saisies {
protected:
    AffectationPostee()
    {
        for (const char* numero : {"120000", "129000", "106800"}) {
            Compte(numero);
        }
    }

    // The rows of the allocation entries, as "<entry>: D|C <account> <amount> <date>" (class 1
    // accounts carry no analytic code).
    std::vector<std::string> Rangs()
    {
        std::vector<std::string> rangs;
        for (const auto& rang :
             seed_->RetrieveRows<data::TSQLSaisie>("Ventilation>0 ORDER BY Ventilation, ID", {})) {
            // Raw counts ten-thousandths, so 400.00 is held as 4000000 and printed as 400; the
            // division would drop any cents.
            rangs.push_back(
                std::to_string(rang.Ventilation) + ": " +
                (rang.Origine == foundation::TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT ? "D " : "C ") +
                rang.CodeArticle + " " + std::to_string(rang.Montant.Raw() / 10000) + " " +
                foundation::DateToISO8601(rang.DateOperation));
        }
        return rangs;
    }
};

TEST_F(AffectationPostee, BothEntriesArePostedOnTheReserveTheDayAfterTheClosedPeriod)
{
    // The proposal works out amounts and sides from the balances; the accounts standing for 120
    // and 129 are filled in here before posting.
    auto proposition = ProposeAffectation(0, Euros(1000), Euros(400));
    proposition.Compte120 = "120000";
    proposition.Compte129 = "129000";
    EXPECT_EQ(LitAffectation(*base_).Existantes, 0);
    const auto numeros = PosteAffectation(*base_, proposition, "106800");
    ASSERT_EQ(numeros.size(), 2u);
    // The entry numbers come from the store, so the expected rows are built from what the call
    // returns, OD1 first.
    const auto un = std::to_string(numeros[0]) + ": ";
    const auto deux = std::to_string(numeros[1]) + ": ";
    // the fixture's year is closed up to 31 March
    EXPECT_THAT(Rangs(),
                ::testing::ElementsAre(un + "D 120000 400 2024-04-01", un + "C 129000 400 2024-04-01",
                                       deux + "D 120000 600 2024-04-01", deux + "C 106800 600 2024-04-01"));
    EXPECT_EQ(Nombre("SELECT COUNT(*) FROM Multiligne WHERE Libelle='Affectation de résultat antérieur'"), 2);
    // entries of no owner are allocations too: the form then refuses a second one
    EXPECT_GT(LitAffectation(*base_).Existantes, 0);
}

TEST_F(AffectationPostee, AReserveRefusedLeavesNeitherEntry)
{
    auto proposition = ProposeAffectation(0, Euros(1000), Euros(400));
    proposition.Compte120 = "120000";
    proposition.Compte129 = "129000";
    EXPECT_THROW(PosteAffectation(*base_, proposition, "109999"), std::exception)
        << "an account outside the chart";
    EXPECT_THROW(PosteAffectation(*base_, proposition, ""), std::exception) << "no reserve chosen";
    // OD1 sets 120 against 129 and uses no reserve, so a bad reserve does not touch it. A count of
    // zero after both refusals shows that the two entries stand or fall together.
    EXPECT_EQ(Nombre("SELECT COUNT(*) FROM Multiligne"), 0) << "OD1 not posted without OD2";
    proposition.Existantes = 1;
    // The reserve is valid and nothing has been posted; the count held in the proposal is enough
    // to refuse.
    EXPECT_THROW(PosteAffectation(*base_, proposition, "106800"), EAffectationResultat);
}

} // namespace
} // namespace ardela::accounting
