/*
 * Checks the header filter from the inside out: the date periods, the list of recent values, then
 * the menu of a real grid that uses both. The first two are tested alone, with the current day
 * passed in or plain integers as values. The menu test triggers actions found by their caption and
 * reads the effect from the grid's filter text and record count. Its steps depend on each other,
 * since the values chosen in one menu are expected at the top of the next.
 */
#include "ui/widgets/grid_header_filter.h"

#include "testing/data/sample_people.h"
#include "ui/widgets/cadre_grille_quantum_grid.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;

// The range runs from the first day up to the day after the last one: today on 27 December is 27
// to 28 December.
struct PeriodCase {
    const char* name;
    TGridRelativeDate period;
    foundation::TDateTime today;
    foundation::TDateTime from;
    foundation::TDateTime to;
};

TEST(GridHeaderFilter, PeriodsAreCountedFromTodayWithMondayWeeks)
{
    // 27 December 2026 is a Sunday, and the time of day shows that the range starts at midnight.
    // Its week is the one that began on Monday 21, so "last week" runs from 14 to 21 December.
    const auto sunday = foundation::EncodeDateTime(2026, 12, 27, 15, 30, 0, 0);
    const auto monday = EncodeDate(2026, 12, 21);
    const PeriodCase cases[] = {
        {"today keeps no time", TGridRelativeDate::rdAujourdhui, sunday, EncodeDate(2026, 12, 27),
         EncodeDate(2026, 12, 28)},
        {"yesterday", TGridRelativeDate::rdHier, sunday, EncodeDate(2026, 12, 26), EncodeDate(2026, 12, 27)},
        {"a Sunday ends its week", TGridRelativeDate::rdCetteSemaine, sunday, monday,
         EncodeDate(2026, 12, 28)},
        {"a Monday starts it", TGridRelativeDate::rdCetteSemaine, monday, monday, EncodeDate(2026, 12, 28)},
        {"last week", TGridRelativeDate::rdSemaineDerniere, sunday, EncodeDate(2026, 12, 14), monday},
        {"this month across the year", TGridRelativeDate::rdCeMois, sunday, EncodeDate(2026, 12, 1),
         EncodeDate(2027, 1, 1)},
        {"last month of a leap year", TGridRelativeDate::rdMoisDernier, EncodeDate(2024, 3, 31),
         EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1)},
        {"last month across the year", TGridRelativeDate::rdMoisDernier, EncodeDate(2027, 1, 5),
         EncodeDate(2026, 12, 1), EncodeDate(2027, 1, 1)},
        {"this year", TGridRelativeDate::rdCetteAnnee, sunday, EncodeDate(2026, 1, 1),
         EncodeDate(2027, 1, 1)},
        {"last year", TGridRelativeDate::rdAnneeDerniere, sunday, EncodeDate(2025, 1, 1),
         EncodeDate(2026, 1, 1)},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TGridDateRange range = RelativeDateRange(c.period, c.today);
        EXPECT_EQ(range.From, c.from);
        EXPECT_EQ(range.To, c.to);
    }
}

TEST(GridHeaderFilter, RecentValuesKeepTheTenLastChosenLatestFirst)
{
    TGridRecentFilters recent;
    for (int i = 1; i <= 12; ++i) {
        recent.Add("Nom", i);
    }
    // Chosen again, 5 moves to the front instead of being added a second time: 12 down to 3
    // becomes 5, 12, 11 and so on, still ending with 3. The three spellings of the name show that
    // case does not matter.
    recent.Add("NOM", 5);
    const std::vector<foundation::Value> values = recent.Recent("nom");
    ASSERT_EQ(values.size(), TGridRecentFilters::kMaxRecent);
    EXPECT_EQ(values.front(), foundation::Value(5));
    EXPECT_EQ(values[1], foundation::Value(12));
    EXPECT_EQ(values.back(), foundation::Value(3));
    EXPECT_EQ(std::count(values.begin(), values.end(), foundation::Value(5)), 1);
    EXPECT_TRUE(recent.Recent("Prenom").empty());
}

// Separators are written as "-", so that their place in the menu is checked too.
std::vector<std::string> Captions(QMenu& menu)
{
    std::vector<std::string> captions;
    for (QAction* action : menu.actions()) {
        captions.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    return captions;
}

// Gives null when there is no such entry, which the tests also use to show that an entry is
// absent.
QAction* ActionOf(QMenu& menu, const std::string& caption)
{
    for (QAction* action : menu.actions()) {
        if (action->text().toStdString() == caption) {
            return action;
        }
    }
    return nullptr;
}

TEST(GridHeaderFilter, MenuListsValuesRecentOnesAndPeriods)
{
    const auto people = ardela::testing::SamplePeople();
    TCadreGrilleQuantumGrid grid;
    grid.SetDataset(people.get());
    // Fixes the current day in 1980, so that the period entries give the same records whenever the
    // test runs.
    grid.Today = [] { return EncodeDate(1980, 6, 1); };

    QMenu* nom = grid.HeaderFilterMenu("nom");
    EXPECT_EQ(Captions(*nom),
              (std::vector<std::string>{"(Tous)", "-", "Dupont", "Dupuis", "Durand", "Martin", "O'Brien"}));
    ActionOf(*nom, "O'Brien")->trigger();
    EXPECT_EQ(grid.RecordFilterCount(), 1);
    EXPECT_EQ(grid.GetFilter(), "Nom = 'O''Brien'");
    // A second choice in the same column replaces the first one and is not joined to it with AND.
    ActionOf(*nom, "Martin")->trigger();
    EXPECT_EQ(grid.GetFilter(), "Nom = 'Martin'");
    delete nom;

    // Asked for again after the choices, the menu shows them after "(Tous)" and the separator, the
    // latest first: Martin, then O'Brien.
    QMenu* again = grid.HeaderFilterMenu("Nom");
    EXPECT_EQ(Captions(*again).at(2), "Martin");
    EXPECT_EQ(Captions(*again).at(3), "O'Brien");
    ActionOf(*again, "(Tous)")->trigger();
    EXPECT_FALSE(grid.Filtered());
    delete again;

    QMenu* dates = grid.HeaderFilterMenu("DateNaissance");
    ASSERT_NE(ActionOf(*dates, "Cette année"), nullptr);
    EXPECT_NE(ActionOf(*dates, "La semaine dernière"), nullptr);
    ActionOf(*dates, "Cette année")->trigger();
    EXPECT_EQ(grid.RecordFilterCount(), 1);
    EXPECT_EQ(grid.FieldValueIndex(grid.Model().RecordIndex(0), "Nom"), foundation::Value("Dupont"));
    // The year before the fixed day is 1979, in which no one in the sample was born.
    ActionOf(*dates, "L'année dernière")->trigger();
    EXPECT_EQ(grid.RecordFilterCount(), 0);
    delete dates;

    // Periods are offered for the date field but not for an amount, and an unknown field gives an
    // empty menu, not a null one.
    EXPECT_EQ(ActionOf(*grid.HeaderFilterMenu("Montant"), "La semaine dernière"), nullptr);
    EXPECT_EQ(Captions(*grid.HeaderFilterMenu("Inconnu")), std::vector<std::string>{});
}

} // namespace
} // namespace ardela::ui
