/*
 * Checks the monthly forecast from the dates of a single periodic line up to the running totals.
 * Forecast lines are stored in a temporary base and booked amounts come from a source object; the
 * detail table is built from both. The sums are then computed from the detail table and the
 * running totals from the sums, so the three must be built in that order. Months are columns named
 * like "03-2024", and expenses are carried as negative amounts.
 */
#include "accounting/previsionnel/previsionnel_mensuel.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::accounting {
namespace {

using data::TPeriode;
using data::TSQLPrevisionnel;
using foundation::EncodeDate;

std::vector<std::string> Iso(const std::vector<TDateTime>& dates)
{
    std::vector<std::string> textes;
    for (const TDateTime d : dates) {
        textes.push_back(foundation::DateToISO8601(d));
    }
    return textes;
}

// Both ends of the window are included, and an empty dateFin sets no end. Dates are counted from
// the reference, not from the previous occurrence: from 31 January, February gives the 29th and
// March returns to the 31st. Occurrences before the window are dropped, so a line of 15 January
// seen from 1 March starts on 15 March. The half-yearly line would recur on 5 July, one day after
// its end, and keeps a single date.
TEST(CalculDates, OccurrencesWithinTheWindow)
{
    const struct {
        TDateTime reference;
        TDateTime debut;
        TDateTime fin;
        TDateTime dateFin;
        TPeriode periode;
        std::vector<std::string> dates;
    } cases[] = {
        {EncodeDate(2024, 1, 15),
         EncodeDate(2024, 3, 1),
         EncodeDate(2024, 12, 31),
         {},
         TPeriode::p_mois,
         {"2024-03-15", "2024-04-15", "2024-05-15", "2024-06-15", "2024-07-15", "2024-08-15", "2024-09-15",
          "2024-10-15", "2024-11-15", "2024-12-15"}},
        {EncodeDate(2024, 2, 10),
         EncodeDate(2024, 1, 1),
         EncodeDate(2024, 12, 31),
         {},
         TPeriode::p_trimestre,
         {"2024-02-10", "2024-05-10", "2024-08-10", "2024-11-10"}},
        // the end of the line stops it
        {EncodeDate(2024, 1, 5),
         EncodeDate(2024, 1, 1),
         EncodeDate(2024, 12, 31),
         EncodeDate(2024, 7, 4),
         TPeriode::p_semestre,
         {"2024-01-05"}},
        // a yearly line that starts after the window
        {EncodeDate(2025, 3, 1), EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), {}, TPeriode::p_an, {}},
        // the 31st stays the 31st where the month has one
        {EncodeDate(2024, 1, 31),
         EncodeDate(2024, 1, 1),
         EncodeDate(2024, 4, 30),
         {},
         TPeriode::p_mois,
         {"2024-01-31", "2024-02-29", "2024-03-31", "2024-04-30"}},
        // more than 24 occurrences
        {EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 1), EncodeDate(2022, 12, 31), {}, TPeriode::p_mois, {}},
    };
    for (const auto& c : cases) {
        const auto dates =
            TSQLPrevisionnel::CalculDates(c.reference, c.debut, c.fin, c.dateFin, {}, c.periode);
        // This case is checked by count, three years of twelve months, and its empty list of dates
        // is not an expectation.
        if (c.reference == EncodeDate(2020, 1, 1)) {
            EXPECT_EQ(dates.size(), 36U);
        } else {
            EXPECT_EQ(Iso(dates), c.dates) << foundation::DateToISO8601(c.reference);
        }
    }
    // The same text names the month columns of the tables tested below.
    EXPECT_EQ(TSQLPrevisionnel::GetChampFromDate(EncodeDate(2024, 3, 15)), "03-2024");
}

class Previsionnel : public ::testing::Test {
protected:
    Previsionnel() : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
        source_.DebutExercice = EncodeDate(2024, 1, 1);
        source_.FinExercice = EncodeDate(2024, 12, 31);
        // Both booked amounts are given as positive; the detail table turns the expenses into -1
        // 200.
        source_.SoldeProduits = Money::FromUnits(5000);
        source_.SoldeCharges = Money::FromUnits(1200);
        source_.Intitules["613200"] = "Locations immobilières";
    }

    // creeJusquau is the date up to which entries have already been created from the line; left
    // empty, the forecast keeps the occurrences from the start of the window.
    void Ligne(const char* compte, const char* montant, TDateTime reference, TPeriode periode,
               TDateTime creeJusquau = {})
    {
        TSQLPrevisionnel ligne;
        ligne.Compte = compte;
        ligne.Montant = Money::Parse(montant);
        ligne.DateReference = reference;
        ligne.Periode = periode;
        ligne.DateFinCreationSaisie = creeJusquau;
        ligne.Libelle = std::string("Ligne ") + compte;
        rest_.Add(ligne);
    }

    // Rows count from zero. The call moves the table's own cursor and leaves it on the row read,
    // and an empty cell reads as a default amount, so it cannot be told from a zero.
    static Money Cellule(data::TQDMemoryTable& table, int ligne, const std::string& colonne)
    {
        table.First();
        for (int i = 0; i < ligne; ++i) {
            table.Next();
        }
        return table.FieldValue(colonne).ToMoneyOr(Money());
    }

    // Declared before rest_, whose file lies in it: members are built in this order and destroyed
    // in reverse, so the base is closed before the folder goes.
    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
    TSourcePrevisionnel source_;
};

// Four fixed fields come before the months. The end date is excluded: 1 March to 1 June gives
// March, April and May, hence 7 fields, and adding booked amounts puts February in front, hence 8.
TEST_F(Previsionnel, ColumnsStartAtTheMonthBeforeWhenBookedAmountsAreAdded)
{
    const auto sans =
        CreateTQDMemoryTablePrevisionnel_Detail(EncodeDate(2024, 3, 1), EncodeDate(2024, 6, 1), false);
    const auto avec =
        CreateTQDMemoryTablePrevisionnel_Detail(EncodeDate(2024, 3, 1), EncodeDate(2024, 6, 1), true);
    ASSERT_EQ(sans->FieldCount(), 7);
    EXPECT_EQ(sans->FieldDefs()[4].Name, "03-2024");
    EXPECT_EQ(sans->FieldDefs()[6].Name, "05-2024");
    ASSERT_EQ(avec->FieldCount(), 8);
    EXPECT_EQ(avec->FieldDefs()[4].Name, "02-2024");
}

TEST_F(Previsionnel, DetailTotalsAndRunningTotals)
{
    Ligne("706000", "300", EncodeDate(2024, 1, 10), TPeriode::p_mois, EncodeDate(2024, 4, 10));
    // Quarterly from 1 March: 1 June is the last occurrence before the end of the window on 1
    // July.
    Ligne("613200", "100", EncodeDate(2024, 3, 1), TPeriode::p_trimestre);
    std::unique_ptr<data::TQDMemoryTable> detail;
    InitTQDMemoryTablePrevisionnel_Detail(rest_, source_, EncodeDate(2024, 3, 1), EncodeDate(2024, 7, 1),
                                          true, detail);
    // Booked rows, revenue from 10 April (entries created up to then, that date included) to
    // June, and the expense of March and June.
    ASSERT_EQ(detail->RecordCount(), 2 + 3 + 2);
    // Booked amounts sit in the month before the window, revenue in the first row and expenses in
    // the second.
    EXPECT_EQ(Cellule(*detail, 0, "02-2024"), Money::FromUnits(5000));
    EXPECT_EQ(Cellule(*detail, 1, "02-2024"), Money::FromUnits(-1200));
    EXPECT_EQ(Cellule(*detail, 2, "04-2024"), Money::FromUnits(300));
    EXPECT_EQ(Cellule(*detail, 5, "03-2024"), Money::FromUnits(-100));
    // Five steps from the first row reach index 5, the first expense row, after two booked rows
    // and three of revenue.
    detail->First();
    for (int i = 0; i < 5; ++i) {
        detail->Next();
    }
    EXPECT_EQ(detail->FieldValue("TypeLigne").ToInt64(), kLigneChargesPrevues);
    // The label comes from the source's account titles, not from the line's own "Ligne 613200".
    EXPECT_EQ(detail->FieldValue("LibelleCompte").ToText(), "Locations immobilières");

    std::unique_ptr<data::TQDMemoryTable> sommes;
    InitTQDMemoryTablePrevisionnel_Sum(*detail, sommes);
    // Revenue, expenses and their net, in that order. June nets 300 - 100 = 200, and the booked
    // column 5 000 - 1 200 = 3 800.
    ASSERT_EQ(sommes->RecordCount(), 3);
    EXPECT_EQ(Cellule(*sommes, 0, "04-2024"), Money::FromUnits(300));
    EXPECT_EQ(Cellule(*sommes, 1, "03-2024"), Money::FromUnits(-100));
    EXPECT_EQ(Cellule(*sommes, 2, "03-2024"), Money::FromUnits(-100));
    EXPECT_EQ(Cellule(*sommes, 2, "06-2024"), Money::FromUnits(200));
    EXPECT_EQ(Cellule(*sommes, 2, "02-2024"), Money::FromUnits(3800));

    std::unique_ptr<data::TQDMemoryTable> cumul;
    // Each month adds to the one before, starting from the booked column. By June revenue has
    // gained 3 x 300 and expenses 2 x 100, so the net is 5 900 - 1 400 = 4 500.
    InitTQDMemoryTablePrevisionnel_Cumul(*sommes, cumul);
    ASSERT_EQ(cumul->RecordCount(), 3);
    EXPECT_EQ(Cellule(*cumul, 0, "06-2024"), Money::FromUnits(5000 + 900));
    EXPECT_EQ(Cellule(*cumul, 1, "06-2024"), Money::FromUnits(-1200 - 200));
    EXPECT_EQ(Cellule(*cumul, 2, "06-2024"), Money::FromUnits(5900 - 1400));
    EXPECT_EQ(Cellule(*cumul, 2, "03-2024"), Money::FromUnits(5000 - 1200 - 100));
}

} // namespace
} // namespace ardela::accounting
