/*
 * Checks depreciation figures against fixed expected amounts, from the rate and the first-year
 * fraction up to a whole table and its rows in a database. The first tests call the static helpers
 * alone; the next ones pass a component built in memory to CalculTableauAmortissement and compare
 * the lines through ExpectTableau. The storage tests hand such a table to
 * EnregistreTableauAmortissement and read the rows back. Slot 0 of a table holds no expected line,
 * so the lines are read from index 1. Amounts are written as text and compared exactly, so one
 * cent of difference fails a test.
 */
#include "accounting/immobilisations/gestion_immobilisation.h"

#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;

// Tables that start in 2010 or run to 2025 use this year too: it gives the day and month where a
// line closes, not a limit on the years covered.
const TExerciceCourant kAnneeCivile{EncodeDate(2020, 1, 1), EncodeDate(2020, 12, 31)};

// Takes text because a double would bring its own binary error into the expected amount: 21.15 has
// no exact binary form.
Money Euros(const char* text)
{
    return Money::Parse(text);
}

TEST(TauxDegressif, FollowsTheBandsOfDurationAndStartDate)
{
    const struct {
        TDateTime debut;
        double duree;
        double taux;
    } cases[] = {
        {EncodeDate(2015, 6, 1), 5, 35},
        {EncodeDate(2015, 6, 1), 10, 22.5},
        {EncodeDate(2009, 6, 1), 4, 43.75},
        {EncodeDate(2015, 6, 1), 2.9, 0},
        {EncodeDate(2015, 6, 1), 3, 100.0 / 3 * 1.25},
        {EncodeDate(2008, 12, 3), 3, 100.0 / 3 * 1.25},
        {EncodeDate(2008, 12, 4), 3, 100.0 / 3 * 1.75},
        {EncodeDate(2009, 12, 31), 7, 100.0 / 7 * 2.75},
        {EncodeDate(2010, 1, 1), 3, 100.0 / 3 * 1.25},
        {EncodeDate(2000, 12, 31), 5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TGestionImmobilisation::TauxDegressif(c.debut, c.duree), c.taux)
            << foundation::DateToISO8601(c.debut) << " " << c.duree;
    }
}

// The expected days are a numerator over 360. From 15 March, 17 days of that month and nine months
// of 30 give 287; from 1 March, ten months give 300; from 1 February 2021, the 28 days of February
// and ten months give 328.
TEST(Prorata, CountsThirtyDayMonthsOfTheFirstYear)
{
    const TExerciceCourant exercice2021{EncodeDate(2021, 1, 1), EncodeDate(2021, 12, 31)};
    const struct {
        TExerciceCourant exercice;
        TDateTime debut;
        TDateTime fin;
        int jours;
    } cases[] = {
        {kAnneeCivile, EncodeDate(2020, 3, 15), EncodeDate(2020, 12, 31), 287},
        {kAnneeCivile, EncodeDate(2020, 3, 1), EncodeDate(2020, 12, 31), 300},
        {exercice2021, EncodeDate(2021, 2, 1), EncodeDate(2021, 12, 31), 328},
        {kAnneeCivile, EncodeDate(2020, 12, 31), EncodeDate(2020, 12, 31), 31},
        {kAnneeCivile, EncodeDate(2020, 1, 1), EncodeDate(2020, 12, 31), 360},
        // aligned on the fiscal year whatever the year
        {kAnneeCivile, EncodeDate(2023, 1, 1), EncodeDate(2023, 12, 31), 360},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TGestionImmobilisation::Prorata(c.exercice, c.debut, c.fin), c.jours / 360.0)
            << foundation::DateToISO8601(c.debut);
    }
}

TEST(CalculAmortissement, TruncatesTheExactProductToTheCent)
{
    // Through a binary real these products fall just under the cent: 21.15 x 20 % gives
    // 4.2299999…, 2.60 x 35 % gives 0.9099999….
    const struct {
        const char* valeur;
        double taux;
        const char* amortissement;
    } cases[] = {
        {"21.15", 20, "4.23"}, {"2.60", 35, "0.91"},       {"2.32", 50, "1.16"},
        {"10000", 20, "2000"}, {"7083.34", 35, "2479.16"},
    };
    for (const auto& c : cases) {
        Money amortissement;
        Money reste;
        // The period fills the fiscal year, so the time fraction is 1 and the rate alone decides:
        // 7083.34 x 35 % = 2479.169, cut to 2479.16 where rounding would give 2479.17.
        TGestionImmobilisation::CalculAmortissement_Lineaire(kAnneeCivile, EncodeDate(2020, 1, 1),
                                                             EncodeDate(2020, 12, 31), Euros(c.valeur),
                                                             Euros(c.valeur), c.taux, amortissement, reste);
        EXPECT_EQ(amortissement, Euros(c.amortissement)) << c.valeur;
        // The remainder is taken from the truncated amount, so the fraction cut off stays in the
        // value still to depreciate and the two sum to the start value.
        EXPECT_EQ(reste, Euros(c.valeur) - Euros(c.amortissement)) << c.valeur;
    }
    EXPECT_EQ(TGestionImmobilisation::CurrencyTrunc(1594.4444), Euros("1594.44"));
    EXPECT_EQ(TGestionImmobilisation::CurrencyTrunc(2479.169), Euros("2479.16"));
    // 1.16 has no exact binary form; a plain cut of the real could drop it to 1.15.
    EXPECT_EQ(TGestionImmobilisation::CurrencyTrunc(1.16), Euros("1.16"));
    // The cut goes towards zero, not down: flooring would give -2479.17.
    EXPECT_EQ(TGestionImmobilisation::CurrencyTrunc(-2479.169), Euros("-2479.16"));
}

TEST(CalculAmortissement, AnEmptyPeriodDepreciatesNothing)
{
    // Starts at 1 and not 0, so that the zero expected below proves the call wrote the amount.
    Money amortissement = Euros("1");
    Money reste;
    double taux = 35;
    TGestionImmobilisation::CalculAmortissement_Degressif(kAnneeCivile, 1, 5, EncodeDate(2020, 6, 1),
                                                          EncodeDate(2020, 6, 1), Euros("500"), Euros("400"),
                                                          taux, amortissement, reste);
    EXPECT_EQ(amortissement, Money());
    // What remains is the 500 passed first, not the 400 beside it. The rate is passed as a
    // variable because the call can change it; an empty period leaves it at 35.
    EXPECT_EQ(reste, Euros("500"));
    EXPECT_DOUBLE_EQ(taux, 35);
}

struct LigneAttendue {
    const char* fin;
    const char* amortissement;
    const char* reste;
};

// Compares a table with its expected lines, which sit one slot further on because slot 0 is
// skipped. The size is asserted first, since the loop indexes the table from the expected count.
// DureeRestante is checked as the rank of the line, counting up from 1.
void ExpectTableau(const TTableauLigneImmo& tableau, const std::vector<LigneAttendue>& attendu)
{
    ASSERT_EQ(tableau.size(), attendu.size() + 1);
    for (std::size_t i = 0; i < attendu.size(); ++i) {
        const TLigneImmo& ligne = tableau[i + 1];
        EXPECT_EQ(foundation::DateToISO8601(ligne.FinPeriode), attendu[i].fin) << "line " << i + 1;
        EXPECT_EQ(ligne.AmortissementAnnuel, Euros(attendu[i].amortissement)) << "line " << i + 1;
        EXPECT_EQ(ligne.ValeurResiduel, Euros(attendu[i].reste)) << "line " << i + 1;
        EXPECT_EQ(ligne.DureeRestante, static_cast<int>(i + 1));
    }
}

// Builds a component with a single period: both period dates are the purchase date and both
// methods are the same. Duree2 and Taux2 keep their defaults, so a test with an earlier period
// must set them itself.
data::TSQLComposante Composante(const char* valeur, TDateTime achat, int methode, double duree, double taux)
{
    data::TSQLComposante composante;
    composante.ValeurAchat = Euros(valeur);
    composante.DateAchat = achat;
    composante.DatePeriode1 = achat;
    composante.DatePeriode2 = achat;
    composante.TypeImmobilisation1 = methode;
    composante.TypeImmobilisation2 = methode;
    composante.Duree1 = duree;
    composante.Taux1 = taux;
    return composante;
}

// Five years give six lines because the first is partial: 10000 x 20 % x 287 / 360 = 1594.44. Four
// full years of 2000 follow, and the sixth line takes the 405.56 left.
TEST(CalculTableauAmortissement, StraightLineWithAProrataFirstYear)
{
    const auto tableau = CalculTableauAmortissement(
        kAnneeCivile, Composante("10000", EncodeDate(2020, 3, 15), data::kMethodeLineaire, 5, 20));
    ExpectTableau(tableau, {{"2020-12-31", "1594.44", "8405.56"},
                            {"2021-12-31", "2000", "6405.56"},
                            {"2022-12-31", "2000", "4405.56"},
                            {"2023-12-31", "2000", "2405.56"},
                            {"2024-12-31", "2000", "405.56"},
                            {"2025-12-31", "405.56", "0"}});
    EXPECT_EQ(foundation::DateToISO8601(tableau[1].DebutPeriode), "2020-03-15");
    EXPECT_EQ(foundation::DateToISO8601(tableau[2].DebutPeriode), "2021-01-01");
}

// The first year counts March whole, 300 days and not 287: 35 % x 300 / 360 = 29.1667 %, so
// 2916.66. The 35 % rate then applies to what is left until an even spread over the remaining
// years is higher. In 2023 two years remain, so 50 % replaces 35 %, and 2992.72 splits into two
// lines of 1496.36. The table stops there, one line shorter than the straight-line one.
TEST(CalculTableauAmortissement, DecliningSwitchesToStraightLineAndCutsTheTable)
{
    const auto tableau = CalculTableauAmortissement(
        kAnneeCivile, Composante("10000", EncodeDate(2020, 3, 15), data::kMethodeDegressif, 5, 35));
    ExpectTableau(tableau, {{"2020-12-31", "2916.66", "7083.34"},
                            {"2021-12-31", "2479.16", "4604.18"},
                            {"2022-12-31", "1611.46", "2992.72"},
                            {"2023-12-31", "1496.36", "1496.36"},
                            {"2024-12-31", "1496.36", "0"}});
    EXPECT_NEAR(tableau[1].TauxAnnuel, 29.1667, 1e-4);
    EXPECT_DOUBLE_EQ(tableau[4].TauxAnnuel, 50);
}

// In the first case a third 333.33 would leave 0.01, so the last line takes 333.34. The other two
// sit on each side of the limit: 50 % of 20 leaves exactly 10.00, while 50 % of 19.98 leaves 9.99.
TEST(CalculTableauAmortissement, TheLastYearTakesWhatWouldLeaveLessThanTenEuros)
{
    ExpectTableau(CalculTableauAmortissement(kAnneeCivile, Composante("1000", EncodeDate(2020, 1, 1),
                                                                      data::kMethodeLineaire, 3, 100.0 / 3)),
                  {{"2020-12-31", "333.33", "666.67"},
                   {"2021-12-31", "333.33", "333.34"},
                   {"2022-12-31", "333.34", "0"}});
    // 10.00 left stays; 9.99 left is depreciated in the same line.
    ExpectTableau(CalculTableauAmortissement(
                      kAnneeCivile, Composante("20", EncodeDate(2020, 1, 1), data::kMethodeLineaire, 2, 50)),
                  {{"2020-12-31", "10", "10"}, {"2021-12-31", "10", "0"}});
    ExpectTableau(CalculTableauAmortissement(kAnneeCivile, Composante("19.98", EncodeDate(2020, 1, 1),
                                                                      data::kMethodeLineaire, 2, 50)),
                  {{"2020-12-31", "19.98", "0"}});
}

// A duration of two years gives three lines even from 1 January. The earlier ones hold zero and
// the last one holds the full 900, so the table still ends at nothing left.
TEST(CalculTableauAmortissement, ExceptionalMethodLeavesTheAmountsToTheUser)
{
    ExpectTableau(CalculTableauAmortissement(kAnneeCivile, Composante("900", EncodeDate(2020, 1, 1),
                                                                      data::kMethodeExceptionnelle, 2, 0)),
                  {{"2020-12-31", "0", "900"}, {"2021-12-31", "0", "900"}, {"2022-12-31", "900", "0"}});
}

TEST(CalculTableauAmortissement, ANonDepreciatedRunTellsTheUserForEachLineButTheLast)
{
    // Must exist before the call below, so that the messages reach its list.
    testing::ScriptedInteraction interaction; // installs itself
    TTableauLigneImmo tableau;
    int index = 1;
    AjoutePeriodeTableau(kAnneeCivile, tableau, index, Euros("100"), EncodeDate(2020, 1, 1),
                         data::kMethodeNonAmortie, 2, 0);
    EXPECT_EQ(index, 4);
    std::vector<std::string> messages;
    for (const auto& asked : interaction.asked()) {
        messages.push_back(asked.text);
    }
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Erreur calcul sur non amortie", "Erreur calcul sur non amortie"}));
}

// The fields ending in 2 drive the years before DatePeriode2, those ending in 1 the years from it.
// 10000 x 5 % gives 500 a year from 2010 to 2014, which leaves 7500; 20 % of that gives 1500 a
// year until nothing is left in 2019.
TEST(CalculTableauAmortissement, AHeritageAssetCarriesItsValueIntoTheCurrentMethod)
{
    data::TSQLComposante composante =
        Composante("10000", EncodeDate(2010, 1, 1), data::kMethodeLineaire, 10, 20);
    composante.DatePeriode2 = EncodeDate(2015, 1, 1);
    composante.TypeImmobilisation2 = data::kMethodeLineaire;
    composante.Duree2 = 20;
    composante.Taux2 = 5;
    const auto tableau = CalculTableauAmortissement(kAnneeCivile, composante);
    ExpectTableau(tableau, {{"2010-12-31", "500", "9500"},
                            {"2011-12-31", "500", "9000"},
                            {"2012-12-31", "500", "8500"},
                            {"2013-12-31", "500", "8000"},
                            {"2014-12-31", "500", "7500"},
                            {"2015-12-31", "1500", "6000"},
                            {"2016-12-31", "1500", "4500"},
                            {"2017-12-31", "1500", "3000"},
                            {"2018-12-31", "1500", "1500"},
                            {"2019-12-31", "1500", "0"}});
    EXPECT_EQ(tableau[6].ValeurInitial, Euros("7500"));

    // A current method that does not depreciate ends the table at the line it starts in.
    composante.TypeImmobilisation1 = data::kMethodeNonAmortie;
    // Slot 0, the five earlier lines and the one line of the current method.
    EXPECT_EQ(CalculTableauAmortissement(kAnneeCivile, composante).size(), 7U);
}

class EnregistreTableau : public ::testing::Test {
protected:
    EnregistreTableau()
        : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
    }

    std::vector<data::TSQLLigneImmobilisation> Lignes(int composante)
    {
        return rest_.RetrieveRows<data::TSQLLigneImmobilisation>("Ncomposante=? order by Duree",
                                                                 {foundation::Value(composante)});
    }

    // Two equal lines, each half of the value, so one amount is enough to tell which save a stored
    // row came from.
    TTableauLigneImmo Tableau(const char* valeur)
    {
        return CalculTableauAmortissement(
            kAnneeCivile, Composante(valeur, EncodeDate(2020, 1, 1), data::kMethodeLineaire, 2, 50));
    }

    // Declared before the database because members are built in this order and destroyed in
    // reverse: the folder exists when the file is opened and outlives the connection.
    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
};

// The second save for component 1 replaces its two lines instead of adding two more, and its 1000
// in place of 500 shows that the new values won. Component 2 belongs to the same asset and keeps
// its 1500, so the replacement goes by component and not by asset.
TEST_F(EnregistreTableau, ReplacesTheLinesOfOneComponentOnly)
{
    EnregistreTableauAmortissement(rest_, Tableau("1000"), 1, 1);
    EnregistreTableauAmortissement(rest_, Tableau("3000"), 1, 2);
    EnregistreTableauAmortissement(rest_, Tableau("2000"), 1, 1);

    const auto lignes = Lignes(1);
    ASSERT_EQ(lignes.size(), 2U);
    EXPECT_EQ(lignes[0].ValeurAmmortissment, Euros("1000"));
    EXPECT_EQ(lignes[1].ValeurResiduel, Money());
    EXPECT_EQ(lignes[1].Duree, 2);
    for (const auto& ligne : lignes) {
        // The temporary number given during a save must be gone by its end, replaced by the row's
        // own ID.
        EXPECT_EQ(ligne.Numero, ligne.ID);
        EXPECT_EQ(ligne.Nimmobilisation, 1);
    }
    EXPECT_EQ(Lignes(2).size(), 2U);
    EXPECT_EQ(Lignes(2)[0].ValeurAmmortissment, Euros("1500"));
}

TEST_F(EnregistreTableau, AFailedSaveKeepsTheStoredLines)
{
    EnregistreTableauAmortissement(rest_, Tableau("1000"), 1, 1);
    // A line that holds the number the save gives its second line for a moment.
    data::TSQLLigneImmobilisation gene;
    // Belongs to component 9, so replacing the lines of component 1 does not remove it and the
    // number stays taken.
    gene.Numero = -2;
    gene.Ncomposante = 9;
    rest_.Add(gene);

    EXPECT_ANY_THROW(EnregistreTableauAmortissement(rest_, Tableau("2000"), 1, 1));
    const auto lignes = Lignes(1);
    ASSERT_EQ(lignes.size(), 2U);
    // 500 comes from the first save of 1000: the removal of the old lines is undone along with the
    // failed insert.
    EXPECT_EQ(lignes[0].ValeurAmmortissment, Euros("500"));
}

TEST(RecordsImmobilisation, TwoAssetsCannotShareANumber)
{
    ardela::testing::TempFolder folder;
    const auto membres =
        ardela::testing::CreateMemberBase((folder.path() / "membres.s3db").string(), "membres");
    auto& rest = *membres;
    data::TSQLImmobilisation immobilisation;
    immobilisation.Numero = 4;
    immobilisation.Nom = "Orgue";
    rest.Add(immobilisation);
    immobilisation.Nom = "Cloche";
    // The name differs, so the clash comes from the number alone.
    EXPECT_ANY_THROW(rest.Add(immobilisation));
}

} // namespace
} // namespace ardela::accounting
