/*
 * Checks the arithmetic of periods counted in days, weeks, months or years. Both bounds of a
 * period belong to it, so an end date is the day before the next period starts. FinDePeriode goes
 * from a count to an end date, while NombreDePeriodes and DetermineTypePeriode go back from two
 * dates to a count or a kind.
 */
#include "foundation/core/date_periods.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

using enum TGenrePeriode;

TDateTime D(int year, int month, int day)
{
    return EncodeDate(year, month, day);
}

TEST(DatePeriods, IncMoisPeriodeClampsToMonthEnd)
{
    EXPECT_EQ(IncMoisPeriode(D(2024, 1, 31), 1), D(2024, 2, 29));
    EXPECT_EQ(IncMoisPeriode(D(2023, 1, 31), 1), D(2023, 2, 28));
    EXPECT_EQ(IncMoisPeriode(D(2024, 3, 31), -1), D(2024, 2, 29));
    EXPECT_EQ(IncMoisPeriode(D(2024, 11, 15), 3), D(2025, 2, 15));
}

TEST(DatePeriods, FinDePeriode)
{
    // The first day counts: ten days from 1 January end on the 10th, not the 11th.
    EXPECT_EQ(FinDePeriode(gpJours, D(2024, 1, 1), 10), D(2024, 1, 10));
    EXPECT_EQ(FinDePeriode(gpSemaines, D(2024, 1, 1), 2), D(2024, 1, 14));
    EXPECT_EQ(FinDePeriode(gpMois, D(2024, 1, 1), 3), D(2024, 3, 31));
    EXPECT_EQ(FinDePeriode(gpAnnees, D(2024, 9, 1), 1), D(2025, 8, 31));
}

struct CountCase {
    TGenrePeriode genre;
    TDateTime debut;
    TDateTime fin;
    std::int64_t count;
};

TEST(DatePeriods, NombreDePeriodes)
{
    // Only whole periods count: 1 to 16 January is 16 days, so two weeks with two days left over.
    // An end before the start gives 0. In the last row, stepping from each result to the next
    // would go from 29 February to 29 January, before the start, and count 1 instead of 2.
    const CountCase cases[] = {
        {gpMois, D(2024, 1, 1), D(2024, 3, 31), 3},
        {gpMois, D(2024, 1, 15), D(2024, 3, 31), 2},
        {gpJours, D(2024, 1, 1), D(2024, 1, 31), 31},
        {gpSemaines, D(2024, 1, 1), D(2024, 1, 14), 2},
        {gpSemaines, D(2024, 1, 1), D(2024, 1, 16), 2},
        {gpAnnees, D(2020, 1, 1), D(2024, 12, 31), 5},
        {gpMois, D(2024, 3, 1), D(2024, 2, 28), 0},
        // Counted from 31 March each time: 29 February, then 31 January.
        {gpMois, D(2024, 1, 31), D(2024, 3, 30), 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NombreDePeriodes(c.genre, c.debut, c.fin), c.count)
            << static_cast<int>(c.genre) << " " << DateToISO8601(c.debut) << " " << DateToISO8601(c.fin);
    }
}

struct KindCase {
    TDateTime debut;
    TDateTime fin;
    TypePeriode type;
};

TEST(DatePeriods, DetermineTypePeriodePrefersTheCoarsestExactKind)
{
    // Several kinds can fit the same dates: all of 2024 is also 12 months or 366 days, and the
    // year must win.
    const KindCase cases[] = {
        {D(2024, 1, 1), D(2024, 12, 31), {gpAnnees, 1}}, {D(2023, 9, 1), D(2025, 8, 31), {gpAnnees, 2}},
        {D(2024, 1, 1), D(2024, 3, 31), {gpMois, 3}},    {D(2024, 1, 1), D(2024, 1, 14), {gpSemaines, 2}},
        {D(2024, 1, 1), D(2024, 1, 10), {gpJours, 10}},  {D(2024, 1, 5), D(2024, 1, 5), {gpJours, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DetermineTypePeriode(c.debut, c.fin), c.type)
            << DateToISO8601(c.debut) << " " << DateToISO8601(c.fin);
    }
}

} // namespace
} // namespace ardela::foundation
