/*
 * Reads and writes single amounts of chart accounts by field name, against a database file built
 * afresh for each test. The fixture's constructor fills the tables through rest_, while contexte_
 * supplies the user, sector and year in which the getters and setters look for their row. The
 * amounts differ between the user's copy and the history rows, so the value that comes back tells
 * which table and which year answered. Setters are judged by reading back afterwards, and refused
 * field names by the exception they raise.
 */
#include "accounting/valeurs/valeur_plan.h"

#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/stores/sql_rest_local.h"
#include "session/contexts/contexte_comptable.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::accounting {
namespace {

using foundation::Money;

// The seeded copy and history rows carry the same sector as contexte_, and the copy the same user.
// The setter test takes sector 3 because nothing is seeded there.
constexpr data::TID kUtilisateur = 1;
constexpr data::TID kSecteur = 2;

// An internal account "Passif" with the user's copy of 2024, the history of 2023 to 2025 and an
// official account "512" with its history of 2024.
class ValeurPlan : public ::testing::Test {
protected:
    ValeurPlan() : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        // The tables must exist before the first Add, since the file is new.
        rest_.CreateMissingTables();
        data::TSQLPlanComptableInterne interne;
        interne.Numero = "Passif";
        interne.Exercice.value = 2024;
        interne.Credit = true;
        interne.Intitule = "Passif total";
        rest_.Add(interne);
        // The copy holds other amounts than the 2024 history: a debit of 10 against 0 and a budget
        // of 111 against 50. It has no title, which the setter test relies on.
        data::TSQLPlanComptableInterneUser copie;
        copie.Numero = "Passif";
        copie.Exercice.value = 2024;
        copie.Utilisateur.value = kUtilisateur;
        copie.Secteur.value = kSecteur;
        copie.TotalDebit = Money::Parse("10");
        copie.Budget = Money::Parse("111");
        rest_.Add(copie);
        Historique("Passif", 2023, "20", "5", "0");
        Historique("Passif", 2024, "0", "0", "50");
        Historique("Passif", 2025, "0", "0", "300");
        // Account 512 gets a history row only, with no user copy, so a read of it has to fall back
        // on the history.
        data::TSQLPlanComptableOfficielHistorique officiel;
        officiel.Numero = "512";
        officiel.Exercice.value = 2024;
        officiel.Secteur.value = kSecteur;
        officiel.TotalCredit = Money::Parse("42");
        rest_.Add(officiel);
    }

    // Adds one history row in the fixture's sector, always for a credit account. The amounts are
    // passed as text so that each case can be read beside the expected text.
    void Historique(const std::string& numero, int exercice, const char* debit, const char* solde,
                    const char* budget)
    {
        data::TSQLPlanComptableInterneHistorique ligne;
        ligne.Numero = numero;
        ligne.Exercice.value = exercice;
        ligne.Secteur.value = kSecteur;
        ligne.Credit = true;
        ligne.TotalDebit = Money::Parse(debit);
        ligne.SoldeCourant = Money::Parse(solde);
        ligne.Budget = Money::Parse(budget);
        rest_.Add(ligne);
    }

    // The order of these members matters: the store opens a file inside folder_, so the folder
    // must be built first and destroyed last.
    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
    session::TContexteComptableSimple contexte_{kUtilisateur, kSecteur, 2024};
};

TEST_F(ValeurPlan, TheSuffixOfTheFieldNameChoosesTheYearAndTheTable)
{
    const struct {
        const char* champ;
        const char* numero;
        const char* attendu;
    } cases[] = {
        {"TotalDebit", "Passif", "10"},           // the user's copy of the year
        {"totaldebit", "Passif", "10"},           // case ignored
        {"TotalDebitNMoins1", "Passif", "20"},    // no copy in 2023: the history
        {"SoldeCourantNMoins1", "Passif", "5"},   // both forms of last year's balance
        {"SoldeAnterieurNMoins1", "Passif", "5"}, //
        {"SoldeAnterieurNMoins2", "Passif", "0"}, // no row two years back
        {"Budget", "Passif", "50"},               // a budget always from the history
        {"BudgetNPlus1", "Passif", "300"},        //
        {"TotalDebit", "Pass%", "0"},             // numbers are matched as they stand
        {"TotalDebit", "Passi_", "0"},            //
        {"TotalDebit", "Actif", "0"},             // no row
    };
    // An account or a year without a row yields zero rather than an exception, so these cases need
    // no separate path.
    for (const auto& c : cases) {
        EXPECT_EQ(GetValuePI(rest_, c.champ, contexte_, c.numero), Money::Parse(c.attendu))
            << c.champ << " " << c.numero;
    }
}

TEST_F(ValeurPlan, TheSharedChartIsReadFromTheHistoryAndTheOfficialChartFromItsOwnTables)
{
    // Same user, sector and year as contexte_, but with the shared chart selected, so the user's
    // copy is out of play.
    session::TContexteComptableSimple partage(kUtilisateur, kSecteur, 2024);
    partage.SetPlanComptableInterne(data::TSQLPlanComptableInterne::StaticClass());
    EXPECT_EQ(GetValuePI(rest_, "TotalDebitNMoins1", partage, "Passif"), Money::Parse("20"));
    // Zero is the 2024 history debit; the 10 of the user's copy would show that the wrong table
    // was read.
    EXPECT_EQ(GetValuePI(rest_, "TotalDebit", partage, "Passif"), Money());
    // no copy of the official chart: its history
    EXPECT_EQ(GetValuePO(rest_, "TotalCredit", contexte_, "512"), Money::Parse("42"));
    EXPECT_EQ(GetValuePO(rest_, "TotalCredit", contexte_, "530"), Money());
}

TEST_F(ValeurPlan, AFieldNameOutsideTheColumnsIsRefused)
{
    // The names cover an unknown column, SQL text after a real column, a malformed suffix, a
    // suffix with no column before it, an empty name and the key column.
    for (const char* champ : {"Inconnu", "TotalDebit) OR (1=1", "SoldeCourant FROM Secteur --",
                              "TotalDebitNMoinsX", "NMoins1", "", "ID"}) {
        try {
            GetValuePI(rest_, champ, contexte_, "Passif");
            // ADD_FAILURE records the failure and lets the loop go on to the remaining names,
            // where FAIL would leave the test.
            ADD_FAILURE() << "accepted: " << champ;
        } catch (const EValeurPlan& e) {
            EXPECT_EQ(e.code(), kErreurChampInconnu) << champ;
            EXPECT_NE(std::string(e.what()).find("n'est pas une colonne"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(SetValuePIH(rest_, "Inconnu", "Passif", Money::Parse("1"), contexte_), EValeurPlan);
    EXPECT_THROW(SetValuePOH_ExerciceContexte(rest_, "Inconnu", "512", Money::Parse("1"), contexte_),
                 EValeurPlan);
    // The refused writes must leave the official row as it was seeded.
    EXPECT_EQ(GetValuePO(rest_, "TotalCredit", contexte_, "512"), Money::Parse("42"));
}

TEST_F(ValeurPlan, SettersWriteTheRowOfTheContextAndDeriveTheBalances)
{
    // the history row of 2024 exists: its totals and balances change
    EXPECT_TRUE(SetValuePIH(rest_, "Passif", Money::Parse("300"), Money::Parse("100"), contexte_));
    data::TSQLPlanComptableInterneHistorique historique;
    ASSERT_TRUE(rest_.Retrieve("(Numero=?) AND (Exercice=?)", {"Passif", 2024}, historique));
    // The first amount is the credit and the second the debit: 300 - 100 = 200, stored both as the
    // current balance and as the credit balance, while the debit balance is zero.
    EXPECT_EQ(historique.SoldeCourant, Money::Parse("200"));
    EXPECT_EQ(historique.TotalCredit, Money::Parse("300"));
    EXPECT_EQ(historique.SoldeCredit, Money::Parse("200"));
    EXPECT_EQ(historique.SoldeDebit, Money());

    // a user of another sector has no copy: it is made from the chart
    session::TContexteComptableSimple autre(kUtilisateur, 3, 2024);
    EXPECT_TRUE(SetValuePI(rest_, "SoldeCourant", "Passif", Money::Parse("7"), autre));
    data::TSQLPlanComptableInterneUser copie;
    ASSERT_TRUE(rest_.Retrieve("(Numero=?) AND (Secteur=?)", {"Passif", 3}, copie));
    EXPECT_EQ(copie.Utilisateur.value, kUtilisateur);
    // This title can only come from the chart row, as the seeded copy of sector 2 has none.
    EXPECT_EQ(copie.Intitule, "Passif total");
    EXPECT_EQ(copie.SoldeCourant, Money::Parse("7"));
    // an account in no chart writes nothing
    EXPECT_FALSE(SetValuePI(rest_, "SoldeCourant", "Actif", Money::Parse("7"), autre));
    EXPECT_FALSE(SetValuePIH(rest_, "Actif", Money::Parse("1"), Money(), contexte_));

    // the official history row is made from the shared chart of the year when missing
    data::TSQLPlanComptableOfficiel compte;
    compte.Numero = "601";
    compte.Exercice.value = 2024;
    rest_.Add(compte);
    // Account 601 has a chart row for 2024 but no history row, so the setter must create one
    // before it can store the 80.
    SetValuePOH_ExerciceContexte(rest_, "Budget", "601", Money::Parse("80"), contexte_);
    EXPECT_EQ(GetValuePO(rest_, "Budget", contexte_, "601"), Money::Parse("80"));
    // For an official account in no chart the setter throws, whereas the internal setters above
    // return false.
    EXPECT_THROW(SetValuePOH_ExerciceContexte(rest_, "Budget", "602", Money::Parse("80"), contexte_),
                 EValeurPlan);
}

} // namespace
} // namespace ardela::accounting
