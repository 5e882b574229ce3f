// The amounts of the balance-sheet and income-statement boxes over the user's official chart,
// and the double assignments it reports.
#include "accounting/mutualisation/analyse_bilan_et_cr.h"

#include "accounting/mutualisation/analyse_fixture.h"
#include "data/connection/qd_memory_table.h"
#include "data/stores/sql_rest_local.h"
#include "session/reference/model_base_parametrage.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::Money;
using foundation::Value;

// Adds a reference base holding the box links to the accounts and balances of the inherited
// fixture. Each test fills the chart with Comptes before it builds the analysis.
class Analyse : public testing::Affectations {
protected:
    // folder_ belongs to a base class and is therefore ready when the file path is built. The
    // tables must exist before Liens can add its rows.
    Analyse() : reference_((folder_.path() / "BP.s3db").string(), session::CreateModelBaseParametrage("BP"))
    {
        reference_.CreateMissingTables();
        Liens(reference_);
    }

    data::TSQLRestLocal reference_;
};

TEST_F(Analyse, ABoxAddsTheBalancesMappedToIt)
{
    // 102000 brings 500 to BA01. 106000 adds its debit of 40 to BA01 and subtracts it from BA02,
    // written "ba02" to show that case is ignored. 110000 subtracts both its 20 of credit and its
    // 30 of debit from BA01, so the balance sheet gives 500 - 20 + 40 - 30 = 490. 706000 counts in
    // the income statement, which lifts the total of both to 1390.
    Comptes({{"102000", "0", "500", "BA01", "", "", ""},
             {"106000", "40", "0", "", "", "BA01", "ba02"},
             {"110000", "30", "20", "", "BA01", "", "BA01"},
             {"706000", "0", "900", "BA01", "", "", ""}});
    TAnalyseBilanEtCR analyse(*base_, reference_);
    // The boxes come from the reference links, sorted: BP09 was added last but stands before CR01,
    // and neither has an account here.
    EXPECT_EQ(analyse.ListeCase(), (std::vector<std::string>{"BA01", "BA02", "BP09", "CR01"}));

    const struct {
        const char* box;
        QuoiCalculer quoi;
        const char *creditPlus, *creditMoins, *debitPlus, *debitMoins, *solde;
    } cas[] = {
        {"BA01", QuoiCalculer::Bilan, "500", "-20", "40", "-30", "490"},
        {"ba01", QuoiCalculer::LesDeux, "1400", "-20", "40", "-30", "1390"},
        {"BA01", QuoiCalculer::CompteDeResultat, "900", "0", "0", "0", "900"},
        {"BA02", QuoiCalculer::Bilan, "0", "0", "0", "-40", "-40"},
        {"CR01", QuoiCalculer::LesDeux, "0", "0", "0", "0", "0"},
    };
    for (const auto& c : cas) {
        const auto totaux = analyse.CalculCase(c.box, c.quoi, nullptr);
        EXPECT_EQ(totaux.SoldeCreditPlus, Money::Parse(c.creditPlus)) << c.box;
        EXPECT_EQ(totaux.SoldeCreditMoins, Money::Parse(c.creditMoins)) << c.box;
        EXPECT_EQ(totaux.SoldeDebitPlus, Money::Parse(c.debitPlus)) << c.box;
        EXPECT_EQ(totaux.SoldeDebitMoins, Money::Parse(c.debitMoins)) << c.box;
        EXPECT_EQ(totaux.Solde(), Money::Parse(c.solde)) << c.box;
    }
    EXPECT_TRUE(Messages().empty()) << "each way has its own column";
    // The loop ended on CR01, which no account feeds, so BA01 is calculated again before the
    // account list is read.
    analyse.CalculCase("BA01", QuoiCalculer::Bilan, nullptr);
    auto liste = analyse.ListeComptes();
    ASSERT_TRUE(liste->AllerA("Numero", Value("110000")));
    EXPECT_EQ(liste->FieldValue("CreditM").ToText(), "BA01");
    EXPECT_EQ(liste->FieldValue("DebitM").ToText(), "BA01");
    EXPECT_EQ(liste->FieldMarks("DebitP").DisplayLabel, "Débit en + dans la case");
}

TEST_F(Analyse, AnAccountFeedingTwoBoxesTheSameWayIsReportedOnce)
{
    // 102000100 has its own box BA02 but also falls under 102000, which feeds BA01. 106000 sends
    // one credit balance to two boxes, added in one and subtracted in the other. 110000 is no
    // error: its credit goes to BA01 and its debit to BA02, which are different sides.
    Comptes({{"102000", "0", "10", "BA01", "", "", ""},
             {"102000100", "0", "5", "BA02", "", "", ""},
             {"106000", "0", "1", "BA01", "BA02", "", ""},
             {"110000", "3", "1", "BA01", "", "BA02", ""}});
    TAnalyseBilanEtCR analyse(*base_, reference_);
    analyse.CalculToutesCases(QuoiCalculer::Bilan, nullptr);
    // The message names BA01 first because the boxes are worked through in order. The lines within
    // a message are separated by a single CR.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "Erreur double affection du compte 102000100\rCreditPlus -> BA01\rET CreditPlus -> BA02",
                  "Erreur double affection du compte 106000\rCreditPlus -> BA01\rET CreditMoins -> BA02",
              }));
    auto liste = analyse.ListeComptes();
    ASSERT_TRUE(liste->AllerA("Numero", Value("102000100")));
    EXPECT_EQ(liste->FieldValue("CreditP").ToText(), "BA02") << "the last box it was found to feed";
}

} // namespace
} // namespace ardela::accounting
