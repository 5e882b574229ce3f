// The monthly breakdown of ledger lines on a small member base whose lines are known: the spread
// of a multi-line period truncated to the cent with its remainder on the last month, the rows of
// receipts, expenses and miscellaneous operations, the totals rows, the sector and the deleted
// lines left out, and the chart clauses with their numbers bound.
#include "accounting/balances/ventilation_mois.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TDateTime;
using foundation::TTypeOperation;
using foundation::Value;

// Amounts are parsed from decimal text, so a value such as 8.33 is exact to the cent and never
// passes through a floating-point number.
Money M(const char* texte)
{
    return Money::Parse(texte);
}

// Starts from an empty base; each test adds its own lines, by default in sector 2 and always in
// the year 2024, then asks for the breakdown of that sector.
class VentilationMois : public ::testing::Test {
protected:
    VentilationMois()
    {
        connection_ = data::TQDConnection::CreateLocal((folder_.path() / "membres.s3db").string());
        connection_->Model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("membres"));
        connection_->Connect();
    }
    data::TSQLRest& Rest() { return *connection_->RestClient(); }

    // The credit comes before the debit in the parameters. The defaults give a draft line of
    // sector 2 that belongs to no multi-line entry.
    void Ligne(const std::string& piece, TTypeOperation origine, const std::string& compte, Money credit,
               Money debit, TDateTime date, data::TID secteur = 2, data::TID multiligne = 0,
               foundation::TStatusSaisie status = foundation::TStatusSaisie::statusBrouillard)
    {
        data::TSQLEcriture ligne;
        // The counter keeps line numbers distinct when a piece is used twice: the first line of M1
        // is "M1-1", the next line of R1 "R1-2".
        ligne.Numero = piece + "-" + std::to_string(++numero_);
        ligne.NumeroPiece = piece;
        // This label is the key by which Montants finds the row again.
        ligne.Libelle = "Ligne " + piece;
        ligne.Compte = compte;
        ligne.CompteInterne = "I" + compte;
        ligne.CodeAnalytique1 = "L1";
        ligne.MontantCredit = credit;
        ligne.MontantDebit = debit;
        ligne.DateOperation = date;
        ligne.Origine = origine;
        ligne.Secteur.value = secteur;
        ligne.Status = status;
        // Links the line to the header whose ID Multiligne returned; the breakdown takes the
        // period from there. Zero means that the line counts in the month of its own date.
        ligne.Ventilation = multiligne;
        ligne.Exercice.value = 2024;
        Rest().Add(ligne);
    }
    // Adds the header of a multi-line entry with its period and returns its ID, to be passed to
    // Ligne. The header must exist first, since the line stores that ID.
    data::TID Multiligne(TDateTime debut, TDateTime fin, data::TID secteur = 2)
    {
        data::TSQLMultiligne entete;
        entete.DateOperation = debut;
        entete.DebutPeriode = debut;
        entete.FinPeriode = fin;
        entete.Secteur.value = secteur;
        entete.Exercice.value = 2024;
        return Rest().Add(entete);
    }
    // Fixes the year 2024 and sector 2, so the tests vary the clause alone.
    TVentilationMois Ventile(const TClauseVentilation& clause)
    {
        return VentileParMois(*connection_, EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), 2, clause);
    }
    // The row of the table whose label is that, as a list of its amounts: total, then months.
    static std::vector<Money> Montants(data::TQDMemoryTable& table, const std::string& libelle,
                                       std::size_t mois, int occurrence = 0)
    {
        for (table.First(); !table.Eof(); table.Next()) {
            // The counter goes down only on rows whose label matches, because the second operand
            // is not evaluated otherwise. An occurrence of 2 thus returns the third row with that
            // label.
            if (table.FieldValue("Libelle").ToTextOr("") == libelle && occurrence-- == 0) {
                std::vector<Money> montants;
                for (std::size_t i = 0; i <= mois; ++i) {
                    // Column 8 holds the total and column 8 + i the month i, so December is column
                    // 20 in a twelve-month table. An empty cell reads as zero.
                    montants.push_back(table.Cell(static_cast<int>(8 + i)).ToMoneyOr(Money()));
                }
                return montants;
            }
        }
        // A non-fatal failure is recorded because the fatal macros of the test library cannot be
        // used in a function that returns a value.
        ADD_FAILURE() << "no row " << libelle;
        return {};
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TQDConnection> connection_;
    int numero_ = 0;
};

// One line of each sort goes in, and the amounts are followed from the detail rows to the totals,
// the running sums and the summary.
TEST_F(VentilationMois, LinesFallInTheirMonthsAndAPeriodIsSpreadToTheCentWithItsRemainderLast)
{
    // The period covers the whole year, which is why twelve months are expected although the other
    // lines kept run from March to June.
    const auto annee = Multiligne(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31));
    Ligne("M1", TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT, "756000", M("100"), Money(),
          EncodeDate(2024, 1, 1), 2, annee);
    Ligne("R1", TTypeOperation::C_OPERATION_RECETTE, "706000", M("50"), Money(), EncodeDate(2024, 3, 14));
    Ligne("D1", TTypeOperation::C_OPERATION_DEPENSE, "606000", Money(), M("20"), EncodeDate(2024, 5, 2));
    Ligne("O1", TTypeOperation::C_OPERATION_OD, "706000", M("7"), Money(), EncodeDate(2024, 6, 30));
    // left out: another sector's line, and a deleted one
    Ligne("X1", TTypeOperation::C_OPERATION_RECETTE, "706000", M("999"), Money(), EncodeDate(2024, 3, 1), 3);
    Ligne("X2", TTypeOperation::C_OPERATION_RECETTE, "706000", M("999"), Money(), EncodeDate(2024, 3, 1), 2,
          0, foundation::TStatusSaisie::statusSupprimee);

    auto ventilation = Ventile(ClauseVentilation(TPlanVentilation::Resultat, {}));
    ASSERT_EQ(ventilation.Mois.size(), 12u);
    EXPECT_EQ(ventilation.Mois.front(), "01-2024");
    EXPECT_EQ(ventilation.Mois.back(), "12-2024");
    // The two lines left out, of another sector and deleted, are not counted here.
    EXPECT_EQ(ventilation.Ignorees, 0);
    auto& recettes = *ventilation.Recettes;
    auto& depenses = *ventilation.Depenses;

    // 100.00 over twelve months: 8.33 a month, and the 0.04 left on December
    auto m1 = Montants(recettes, "Ligne M1", 12);
    EXPECT_EQ(m1[0], M("100"));
    for (int mois = 1; mois <= 11; ++mois) {
        EXPECT_EQ(m1[mois], M("8.33")) << mois;
    }
    EXPECT_EQ(m1[12], M("8.37"));
    // Locate leaves the cursor on the row found, which the next read depends on.
    recettes.Locate("NumeroPiece", {Value("M1")});
    EXPECT_EQ(recettes.FieldValue("FinPeriode").ToDateTimeOr({}), EncodeDate(2024, 12, 31));

    // Index 0 is the total, so the 50 of March sits at index 3.
    const std::vector<Money> r1{M("50"), {}, {}, M("50"), {}, {}, {}, {}, {}, {}, {}, {}, {}};
    EXPECT_EQ(Montants(recettes, "Ligne R1", 12), r1);
    const std::vector<Money> o1{M("7"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    EXPECT_EQ(Montants(recettes, "Ligne O1", 12), o1) << "a miscellaneous operation keeps only its total";
    // An expense has its total as credit less debit, -20, but its month as a positive amount, 20
    // in May at index 5.
    const std::vector<Money> d1{M("-20"), {}, {}, {}, {}, M("20"), {}, {}, {}, {}, {}, {}, {}};
    EXPECT_EQ(Montants(depenses, "Ligne D1", 12), d1);
    EXPECT_FALSE(recettes.Locate("NumeroPiece", {Value("X1")})) << "another sector";
    EXPECT_FALSE(recettes.Locate("NumeroPiece", {Value("X2")})) << "deleted";

    // totals: 157 in all, March 8.33 + 50, December 8.37; their running sums
    const auto totaux = Montants(recettes, "TOTAUX", 12);
    // 100 + 50 + 7: the miscellaneous operation counts in the total column although it appears in
    // no month.
    EXPECT_EQ(totaux[0], M("157"));
    EXPECT_EQ(totaux[3], M("58.33"));
    EXPECT_EQ(totaux[12], M("8.37"));
    const auto cumuls = Montants(recettes, "TOTAUX Cumulés", 12);
    // January to March: 8.33 + 8.33 + 58.33. The last running sum is 150 and not 157, because the
    // 7 of the miscellaneous operation belongs to no month.
    EXPECT_EQ(cumuls[3], M("74.99"));
    EXPECT_EQ(cumuls[12], M("150"));
    // the summary: credit totals less debit totals, month by month and for the total
    auto& resume = *ventilation.Resume;
    // The label TOTAUX occurs several times in the summary; the third one is the row of
    // differences.
    const auto difference = Montants(resume, "TOTAUX", 12, 2);
    EXPECT_EQ(difference[0], M("177")) << "157 less -20";
    EXPECT_EQ(difference[5], M("-11.67")) << "8.33 less 20";
    const auto cumul = Montants(resume, "CUMUL", 12);
    // The running row leaves its total column at zero; its last month is 150 of receipts less 20
    // of expenses, 130.
    EXPECT_EQ(cumul[0], Money());
    EXPECT_EQ(cumul[12], M("130"));
    // The look-ups above moved the cursor, so it must return to the first row before the label is
    // read.
    resume.First();
    EXPECT_EQ(resume.FieldValue("Libelle").ToTextOr(""), "Crédits/Recettes");
    EXPECT_EQ(resume.RecordCount(), 11);
}

// The expected counts are written as detail rows plus three totals rows, so "1 + 3" means one line
// selected.
TEST_F(VentilationMois, TheMonthsAreThoseOfTheSectorsLinesAndTheClausesBindTheirNumbers)
{
    Ligne("R1", TTypeOperation::C_OPERATION_RECETTE, "706100", M("10"), Money(), EncodeDate(2024, 4, 3));
    Ligne("R2", TTypeOperation::C_OPERATION_RECETTE, "706200", M("30"), Money(), EncodeDate(2024, 6, 3));
    Ligne("X1", TTypeOperation::C_OPERATION_RECETTE, "706100", M("5"), Money(), EncodeDate(2024, 11, 3), 3);
    // a number with quotes and wildcards is a value, never SQL nor a pattern
    Ligne("Q1", TTypeOperation::C_OPERATION_RECETTE, "7_'%", M("1"), Money(), EncodeDate(2024, 5, 3));

    // The number selects by its beginning: 7061 keeps 706100 alone. The months still run from
    // April to June, since they come from the sector's lines before the clause applies, and the
    // November line of sector 3 does not extend them.
    auto officiel = Ventile(ClauseVentilation(TPlanVentilation::Officiel, "7061"));
    EXPECT_EQ(officiel.Mois, (std::vector<std::string>{"04-2024", "05-2024", "06-2024"}))
        << "from the sector's first line to its last";
    EXPECT_EQ(officiel.Recettes->RecordCount(), 1 + 3);
    // The underscore and the quote are taken literally, as the first three characters of the
    // number.
    auto motif = Ventile(ClauseVentilation(TPlanVentilation::Officiel, "7_'"));
    EXPECT_EQ(motif.Recettes->RecordCount(), 1 + 3) << "only 7_'% itself";
    // The internal plan takes a list of whole numbers, here those of R2 and Q1.
    auto interne = Ventile(ClauseVentilation(TPlanVentilation::Interne, {}, {"I706200", "I7_'%"}));
    EXPECT_EQ(interne.Recettes->RecordCount(), 2 + 3);
    // The lines carry the code L1, so the text run as SQL would let them in; compared as a value
    // it equals no code and leaves the totals rows alone.
    auto analytique = Ventile(ClauseVentilation(TPlanVentilation::Analytique1, "L1' OR '1'='1"));
    EXPECT_EQ(analytique.Recettes->RecordCount(), 0 + 3);
    // The clause names the parameter and not its value, and the plan picks the column. It expects
    // the ledger table under the alias e.
    EXPECT_EQ(ClauseVentilation(TPlanVentilation::Analytique3, "L1").Where, "(e.CodeAnalytique3=:Code)");

    auto rien = VentileParMois(*connection_, EncodeDate(2023, 1, 1), EncodeDate(2023, 12, 31), 2,
                               ClauseVentilation(TPlanVentilation::Resultat, {}));
    EXPECT_TRUE(rien.Mois.empty()) << "no line: no month column";
    // The summary has the same 11 rows as with twelve months of data, so its row count does not
    // depend on the lines.
    EXPECT_EQ(rien.Resume->RecordCount(), 11) << "only the totals rows";
}

// The parent links are followed downwards from the account asked for. Without a record of the
// accounts already met, the cycle would never end.
TEST_F(VentilationMois, TheTerminalInternalAccountsOfAChartWithACycleAreFoundOnce)
{
    const auto compte = [&](const std::string& numero, const std::string& pere, bool terminal) {
        data::TSQLPlanComptableInterne ligne;
        ligne.Exercice.value = 2024;
        ligne.Numero = numero;
        ligne.ComptePere = pere;
        ligne.CompteTerminal = terminal;
        Rest().Add(ligne);
    };
    compte("A", "C", false);
    compte("A1", "A", true);
    compte("B", "A", false);
    compte("B1", "B", true);
    compte("C", "B", false); // A > B > C > A
    compte("T", "", true);
    // A leads to A1 and B, B to B1 and C, and C back to A, which is not visited again. The
    // accounts that are not terminal are passed through but not returned.
    EXPECT_EQ(ComptesInternesTerminaux(Rest(), 2024, "A"), (std::vector<std::string>{"A1", "B1"}));
    // A terminal account stands for itself, while an unknown number such as Z gives an empty list.
    EXPECT_EQ(ComptesInternesTerminaux(Rest(), 2024, "T"), (std::vector<std::string>{"T"}));
    EXPECT_TRUE(ComptesInternesTerminaux(Rest(), 2024, "Z").empty());
    EXPECT_EQ(ClauseVentilation(TPlanVentilation::Interne, {}, {}).Where, "(1=1)")
        << "no terminal account: every line";
}

} // namespace
} // namespace ardela::accounting
