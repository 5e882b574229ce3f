/*
 * Checks two repairs of stored accounting data, each run on a small store filled by the test. The
 * first recomputes the signed amount of ledger lines from their debit, their credit and the nature
 * of the account. The second rebuilds the internal chart's figures of the previous year from the
 * opening entry of the current year, then sums them up the tree. The helpers write the accounts,
 * entries and lines, the repair runs, and the rows are read back and compared with amounts worked
 * out by hand.
 */
#include "accounting/corrections/correction_compta.h"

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
using foundation::TTypeOperation;

// The context and the history rows must agree on this sector, because Historique searches by it.
constexpr data::TID kSecteur = 2;

class CorrectionCompta : public ::testing::Test {
protected:
    CorrectionCompta() : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
    }

    void Interne(const std::string& numero, int exercice, const std::string& pere = {}, bool terminal = true)
    {
        data::TSQLPlanComptableInterne compte;
        compte.Numero = numero;
        compte.ComptePere = pere;
        compte.CompteTerminal = terminal;
        // Every internal account here has a credit nature, so a positive balance is expected on
        // the credit side and a negative one on the debit side.
        compte.Credit = true;
        compte.Exercice.value = exercice;
        rest_.Add(compte);
    }
    // Returns the ID, which Ligne needs to attach its lines. The entry is dated 1 January of its
    // year, and its type marks it as an opening entry.
    data::TID ANouveau(int exercice, foundation::TStatusSaisie status)
    {
        data::TSQLMultiligne multiligne;
        multiligne.Numero = ++numero_;
        multiligne.Libelle = "A nouveau";
        multiligne.DateOperation = foundation::EncodeDate(exercice, 1, 1);
        multiligne.Exercice.value = exercice;
        multiligne.TypeMultiligne = foundation::TMultiLigneType::MultiLigneANouveau;
        multiligne.Status = status;
        return rest_.Add(multiligne);
    }
    void Ligne(data::TID multiligne, const std::string& compte, TTypeOperation origine, const char* montant,
               foundation::TStatusSaisie status = foundation::TStatusSaisie::statusBrouillard)
    {
        data::TSQLSaisie ligne;
        ligne.Numero = ++numero_;
        // This link decides which entry the line belongs to. The status of the line is separate
        // from that of the entry, so a live entry can hold a deleted line.
        ligne.Ventilation = multiligne;
        ligne.CodeArticle = compte;
        ligne.Libelle = "A nouveau";
        ligne.DateOperation = foundation::EncodeDate(2024, 1, 1);
        ligne.Montant = Money::Parse(montant);
        ligne.Origine = origine;
        ligne.Status = status;
        rest_.Add(ligne);
    }
    data::TSQLPlanComptableInterneHistorique Historique(const std::string& numero, int exercice)
    {
        data::TSQLPlanComptableInterneHistorique ligne;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. When the
        // row is missing the failure is recorded and a default row is returned, so the amounts
        // compared afterwards mean nothing.
        EXPECT_TRUE(rest_.Retrieve("(Numero=?) AND (Exercice=?) AND (Secteur=?)",
                                   {numero, exercice, kSecteur}, ligne))
            << numero;
        return ligne;
    }

    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
    // With 2024 as the current year, the figures are written for 2023.
    session::TContexteComptableSimple contexte_{1, kSecteur, 2024};
    // One counter serves both entries and lines, so no two rows of a test share a number.
    std::int32_t numero_ = 0;
};

TEST_F(CorrectionCompta, TheSignedAmountIsRecomputedOnTheLedgerLinesOfTheNamedYearOnly)
{
    // 706 is present in 2023 as well, so the 2023 line keeps its amount because of the year filter
    // and not because its account is missing. 707 is left out on purpose to cover that other
    // reason.
    for (const auto& [numero, exercice, credit] :
         {std::tuple{"706", 2024, true}, std::tuple{"606", 2024, false}, std::tuple{"706", 2023, true}}) {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.Exercice.value = exercice;
        compte.Credit = credit;
        compte.CompteTerminal = true;
        rest_.Add(compte);
    }
    const struct {
        const char* compte;
        int exercice;
        const char* debit;
        const char* credit;
        const char* attendu;
    } cases[] = {
        {"706", 2024, "0", "100", "100"}, // credit nature: credit less debit
        {"706", 2024, "30", "0", "-30"},  //
        {"606", 2024, "40", "5", "35"},   // debit nature: debit less credit
        {"706", 2023, "0", "50", "0"},    // another year keeps its amount
        {"707", 2024, "0", "70", "0"},    // an account outside the chart too
    };
    int numero = 0;
    for (const auto& c : cases) {
        data::TSQLEcriture ligne;
        // Numbers run from 1-1 to 1-5 in the order of the table. The amount itself is not set
        // here, so a line the repair skips still reads 0.
        ligne.Numero = "1-" + std::to_string(++numero);
        ligne.Compte = c.compte;
        ligne.CodeArticle = c.compte;
        ligne.Libelle = "Ligne";
        ligne.DateOperation = foundation::EncodeDate(c.exercice, 6, 1);
        ligne.Exercice.value = c.exercice;
        ligne.MontantDebit = Money::Parse(c.debit);
        ligne.MontantCredit = Money::Parse(c.credit);
        rest_.Add(ligne);
    }
    CorrigeSensMontantEcriture(rest_, 2024);
    // Restarted so that the second loop rebuilds the same numbers and meets each line beside its
    // own case.
    numero = 0;
    for (const auto& c : cases) {
        data::TSQLEcriture ligne;
        ASSERT_TRUE(rest_.Retrieve("Numero=?", {"1-" + std::to_string(++numero)}, ligne));
        EXPECT_EQ(ligne.Montant, Money::Parse(c.attendu)) << c.compte << " " << c.exercice;
    }
}

TEST_F(CorrectionCompta, ThePreviousYearFiguresComeFromTheLiveOpeningEntryOfTheYear)
{
    // In 2023 the accounts are flat, without parents, and all terminal. The sums expected below
    // can therefore come only from the tree of 2024.
    for (const char* numero : {"ReportAMouveau", "Report", "PassifT1", "Passif", "Autre"}) {
        Interne(numero, 2023);
    }
    // the tree of the current year decides which accounts are summed
    Interne("Passif", 2024, {}, false);
    // The tree has two levels of sums: PassifT1 adds ReportAMouveau and Report, then Passif adds
    // PassifT1 and Autre. The lower sum must be ready before the upper one.
    Interne("PassifT1", 2024, "Passif", false);
    Interne("Autre", 2024, "Passif");
    Interne("ReportAMouveau", 2024, "PassifT1");
    Interne("Report", 2024, "PassifT1");
    // Autre receives nothing from the opening entry. Its balance of 10 is already in the 2023
    // history, and it must be picked up from there when Passif is summed.
    data::TSQLPlanComptableInterneHistorique autre;
    autre.Numero = "Autre";
    autre.Exercice.value = 2023;
    autre.Secteur.value = kSecteur;
    autre.SoldeCourant = Money::Parse("10");
    rest_.Add(autre);
    // a deleted opening entry comes first and is left out, as are deleted lines
    const auto supprimee = ANouveau(2024, foundation::TStatusSaisie::statusSupprimee);
    // 9999 is large enough to spoil every total if the deleted entry were chosen in place of the
    // live one.
    Ligne(supprimee, "110", TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "9999");
    const auto aNouveau = ANouveau(2024, foundation::TStatusSaisie::statusBrouillard);
    // The line sits on 1101, not on 110 itself, and the expected 400 is reached only if it counts.
    // Credits of 500 less debits of 100 give 400; on the next pair, 50 less 200 gives −150.
    Ligne(aNouveau, "1101", TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "500");
    Ligne(aNouveau, "119", TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "100");
    Ligne(aNouveau, "120", TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "50");
    Ligne(aNouveau, "129", TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT, "200");
    // A deleted line inside the live entry: if it counted, ReportAMouveau would show 7400 instead
    // of 400.
    Ligne(aNouveau, "110", TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "7000",
          foundation::TStatusSaisie::statusSupprimee);
    EXPECT_EQ(IDMultiligneANouveau(rest_, 2024), aNouveau);
    // A year without an opening entry gives 0 rather than an error.
    EXPECT_EQ(IDMultiligneANouveau(rest_, 2023), 0);

    CorrigeBalanceNMoins1(rest_, contexte_);
    const struct {
        const char* numero;
        const char* credit;
        const char* debit;
    } cases[] = {
        {"ReportAMouveau", "400", "0"}, // (500 − 0) − (100 − 0)
        {"Report", "0", "150"},         // (50 − 0) − (200 − 0) = −150: a debit
        {"PassifT1", "250", "0"},       // 400 − 150
        {"Passif", "260", "0"},         // 250 + 10
    };
    // A signed result lands on one side only, and the other side must be zero: −150 becomes a
    // debit of 150 and not a negative credit.
    for (const auto& c : cases) {
        const auto ligne = Historique(c.numero, 2023);
        EXPECT_EQ(ligne.TotalCredit, Money::Parse(c.credit)) << c.numero;
        EXPECT_EQ(ligne.TotalDebit, Money::Parse(c.debit)) << c.numero;
    }
    // The figures belong to the previous year, so no history row may appear under the current one.
    EXPECT_TRUE(rest_.RetrieveRows<data::TSQLPlanComptableInterneHistorique>("Exercice=?", {2024}).empty());
}

TEST_F(CorrectionCompta, AYearWithoutOpeningEntryWritesZeroDebitsAndAMissingAccountIsReported)
{
    // No opening entry and no 2024 tree are stored, only the accounts of 2023. The call must still
    // succeed and write the rows with zeros, since Historique fails when a row is absent.
    for (const char* numero : {"ReportAMouveau", "Report", "PassifT1", "Passif"}) {
        Interne(numero, 2023);
    }
    CorrigeBalanceNMoins1(rest_, contexte_);
    for (const char* numero : {"ReportAMouveau", "Report"}) {
        const auto ligne = Historique(numero, 2023);
        EXPECT_EQ(ligne.TotalDebit, Money()) << numero;
        EXPECT_EQ(ligne.TotalCredit, Money()) << numero;
    }
    // Neither 2026 nor the year before it has any internal account, so the accounts to fill cannot
    // be found and the call throws instead of passing over them.
    session::TContexteComptableSimple suivant(1, kSecteur, 2026);
    EXPECT_THROW(CorrigeBalanceNMoins1(rest_, suivant), ECorrectionCompta);
}

} // namespace
} // namespace ardela::accounting
