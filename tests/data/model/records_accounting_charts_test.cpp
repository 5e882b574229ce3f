/*
 * Checks the records of the charts of accounts: first the balance arithmetic on records in memory,
 * then the operations that read and write a stored base. The fixture opens an empty base with the
 * full model in a temporary folder, and each test adds the fiscal year its accounts refer to
 * before adding the accounts. Amounts are given in raw ten-thousandths so that halves of a cent
 * can be expressed.
 */
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <limits>

namespace ardela::data {
namespace {

using foundation::Money;

// 10000 raw units make 1.00 and 100 make one cent, so Raw(150) is 0.015.
Money Raw(std::int64_t tenThousandths)
{
    return Money::FromRaw(tenThousandths);
}

// Halves go to the even cent: 0.015 and 0.025 both give 0.02, and 0.035 gives 0.04. The difference
// lands on the credit or debit side, whichever is larger, and the current balance takes its sign
// from the nature of the account. With 20.00 credit and 120.00 debit, the debit balance is 100.00;
// the current balance is 100.00 for a debit account and -100.00 for a credit one.
TEST(ChartRecords, BalancesAreRoundedToTheEvenCent)
{
    const struct {
        Money credit;
        Money debit;
        bool natureCredit;
        Money soldeCredit;
        Money soldeDebit;
        Money soldeCourant;
    } cases[] = {
        {Raw(100000), Raw(100000), true, {}, {}, {}},
        {Raw(100000), Raw(100000), false, {}, {}, {}},
        {Raw(50), {}, true, {}, {}, {}},                // 0.005 -> 0.00
        {Raw(150), {}, true, Raw(200), {}, Raw(200)},   // 0.015 -> 0.02
        {Raw(250), {}, true, Raw(200), {}, Raw(200)},   // 0.025 -> 0.02
        {Raw(250), {}, false, Raw(200), {}, Raw(-200)}, // a debit-nature account
        {Raw(200000), Raw(1200000), false, {}, Raw(1000000), Raw(1000000)},
        {Raw(200000), Raw(1200000), true, {}, Raw(1000000), Raw(-1000000)},
        {{}, Raw(350), false, {}, Raw(400), Raw(400)}, // 0.035 -> 0.04
    };
    for (const auto& c : cases) {
        TSQLPlanComptableOfficiel compte;
        // The nature must be set before the amounts, as the sign of SoldeCourant is worked out in
        // the next call.
        compte.Credit = c.natureCredit;
        compte.InitChampComptable(c.credit, c.debit);
        EXPECT_EQ(compte.SoldeCredit, c.soldeCredit) << c.credit.ToDouble() << " " << c.debit.ToDouble();
        EXPECT_EQ(compte.SoldeDebit, c.soldeDebit) << c.credit.ToDouble() << " " << c.debit.ToDouble();
        EXPECT_EQ(compte.SoldeCourant, c.soldeCourant) << c.credit.ToDouble() << " " << c.debit.ToDouble();
    }
}

TEST(ChartRecords, ABalanceOutOfRangeIsAnErrorNotThreeZeros)
{
    TSQLPlanComptableInterne compte;
    compte.SoldeCourant = Raw(100);
    // Credit minus debit is the largest 64-bit value plus 1, one more than it can hold.
    // SoldeCourant is given a value beforehand to show that the failed call does not overwrite it.
    compte.TotalCredit = Money::FromRaw(std::numeric_limits<std::int64_t>::max());
    compte.TotalDebit = Money::FromRaw(-1);
    EXPECT_THROW(compte.CalculSolde(), foundation::EOverflow);
    EXPECT_EQ(compte.SoldeCourant, Raw(100)) << "the balances stay as they were";
}

class ChartRecordsBase : public ::testing::Test {
protected:
    // folder_ is declared before rest_, so its path exists when the store opens its file there.
    ChartRecordsBase() : rest_((folder_.path() / "membres.s3db").string(), CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
    }

    // InitDefaut makes the year of the end date the ID, and Add is told to keep that ID, so
    // accounts can refer to the year as 2024 or 2025.
    void AjouteAnnee(int an, bool cloturee)
    {
        TSQLExercices exercice;
        exercice.InitDefaut(foundation::EncodeDate(an, 1, 1), foundation::EncodeDate(an, 12, 31));
        exercice.Cloturee = cloturee;
        rest_.Add(exercice, true, true);
    }

    // The result is dereferenced without a test, so the query has to return a row, as count(*)
    // does even on an empty table.
    std::int64_t Compte(const std::string& sql) { return rest_.OneFieldValue(sql)->ToInt64(); }

    ardela::testing::TempFolder folder_;
    TSQLRestLocal rest_;
};

TEST_F(ChartRecordsBase, VisibilityFollowsTheModulesInUseInOpenYearsOnly)
{
    AjouteAnnee(2024, true);
    AjouteAnnee(2025, false);
    // Each account carries exactly one module flag, so its visibility shows the effect of that
    // flag alone. The same four accounts go into the closed and the open year.
    const struct {
        const char* numero;
        bool cerfa, immo, engagement, paiement;
    } comptes[] = {{"754", true, false, false, false},
                   {"218", false, true, false, false},
                   {"401", false, false, true, false},
                   {"512", false, false, false, true}};
    for (const int an : {2024, 2025}) {
        for (const auto& c : comptes) {
            TSQLPlanComptableOfficiel compte;
            compte.Numero = c.numero;
            compte.Intitule = c.numero;
            compte.Exercice.value = an;
            compte.Cerfa = c.cerfa;
            compte.Immo = c.immo;
            compte.Engagement = c.engagement;
            compte.Paiement = c.paiement;
            compte.Visible = true;
            rest_.Add(compte);
        }
    }
    // Runs the query anew at each call, so it can be asked after each update.
    const auto visibles = [&] {
        return rest_.DB().FirstColumnTexts(
            "SELECT Numero FROM PlanComptableOfficiel WHERE Exercice=2025 AND Visible ORDER BY Numero");
    };
    // With the five switches off, the engagement account 401 stays visible and the other three are
    // hidden. The second call turns this round: 401 goes and the three come back, so hidden
    // accounts can be shown again.
    TSQLPlanComptableOfficiel::UpdateVisibilite(rest_, false, false, false, false, false);
    EXPECT_EQ(visibles(), (std::vector<std::string>{"401"}));
    TSQLPlanComptableOfficiel::UpdateVisibilite(rest_, true, true, false, false, true);
    EXPECT_EQ(visibles(), (std::vector<std::string>{"218", "512", "754"}));
    EXPECT_EQ(Compte("SELECT count(*) FROM PlanComptableOfficiel WHERE Exercice=2024 AND Visible"), 4)
        << "a closed year keeps its chart as it was";
}

TEST_F(ChartRecordsBase, AMissingAnalyticAccountIsAddedInvisible)
{
    AjouteAnnee(2025, false);
    // The second pass meets the row the first one added and must leave it alone, so the count
    // stays at 1.
    for (int fois = 0; fois < 2; ++fois) {
        TSQLPlanAnalytiqueBase::VerifieCompteExiste(TSQLPlanAnalytique2::StaticClass(), rest_, 2025,
                                                    "Compte analytique par défaut", "9999");
    }
    EXPECT_EQ(Compte("SELECT count(*) FROM plananalytique2"), 1);
    TSQLPlanAnalytique2 compte;
    ASSERT_TRUE(rest_.Retrieve("Numero=?", {foundation::Value("9999")}, compte));
    EXPECT_EQ(compte.Intitule, "Compte analytique par défaut");
    EXPECT_FALSE(compte.Visible);
    EXPECT_EQ(Compte("SELECT count(*) FROM plananalytique1"), 0) << "only the chart named";
}

TEST_F(ChartRecordsBase, TheHistoryOfAnAccountIsUpdatedWhenItExists)
{
    AjouteAnnee(2025, false);
    TSQLSecteur secteur;
    // Add fills in secteur.ID, which the history row and the two updates need to name the same
    // sector.
    rest_.Add(secteur);
    TSQLPlanComptableOfficielHistorique historique;
    historique.Numero = "512000";
    historique.Exercice.value = 2025;
    historique.Secteur.value = secteur.ID;
    historique.Budget = Raw(50000);
    rest_.Add(historique);
    // No row has the number 512001, so the answer is false and no row is made; the count at the
    // end confirms it. The five amounts differ from one another so that a swapped pair would show.
    EXPECT_FALSE(TSQLPlanComptableOfficielHistorique::MetAjour(rest_, 2025, secteur.ID, "512001", Raw(1),
                                                               Raw(2), Raw(3), Raw(4), Raw(5)));
    EXPECT_TRUE(TSQLPlanComptableOfficielHistorique::MetAjour(rest_, 2025, secteur.ID, "512000", Raw(1),
                                                              Raw(2), Raw(3), Raw(4), Raw(5)));
    TSQLPlanComptableOfficielHistorique relu;
    ASSERT_TRUE(rest_.Retrieve(historique.ID, relu));
    EXPECT_EQ(relu.TotalDebit, Raw(1));
    EXPECT_EQ(relu.TotalCredit, Raw(2));
    EXPECT_EQ(relu.SoldeDebit, Raw(3));
    EXPECT_EQ(relu.SoldeCredit, Raw(4));
    EXPECT_EQ(relu.SoldeCourant, Raw(5));
    // The budget is not among the figures passed in and keeps its stored value.
    EXPECT_EQ(relu.Budget, Raw(50000));
    EXPECT_EQ(Compte("SELECT count(*) FROM PlanComptableOfficielHistorique"), 1);
}

TEST_F(ChartRecordsBase, EachUserHasOneCopyOfAnAccount)
{
    AjouteAnnee(2025, false);
    TSQLSecteur secteur;
    rest_.Add(secteur);
    TSQLUtilisateurBase rose;
    rose.LogonName = "rose";
    rest_.Add(rose);
    TSQLUtilisateurBase lys;
    lys.LogonName = "lys";
    rest_.Add(lys);
    // The copies differ in their user and nothing else: two users may each hold account 0001 of
    // the same year and sector, and a second copy for the first user is refused.
    const auto copie = [&](TID utilisateur) {
        TSQLPlanAnalytique1User compte;
        compte.Numero = "0001";
        compte.Intitule = "Siège";
        compte.Exercice.value = 2025;
        compte.Secteur.value = secteur.ID;
        compte.Utilisateur.value = utilisateur;
        rest_.Add(compte);
    };
    copie(rose.ID);
    copie(lys.ID);
    EXPECT_ANY_THROW(copie(rose.ID));
    EXPECT_EQ(ColonnesNumeroCompte(TSQLPlanComptableOfficielUser::StaticClass()),
              (std::vector<std::string>{"Numero", "ComptePere", "CompteLie"}));
}

} // namespace
} // namespace ardela::data
