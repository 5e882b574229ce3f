/*
 * Computes summaries and groups over a small table in memory and checks them from the bottom up:
 * single summaries, nested groups, the tree model that shows them, and dates grouped by day, month
 * or year. Records are passed as lists of indexes, so a summary covers just the records it is
 * given, in the order of the view. The expected numbers are worked out from the rows of Gifts(),
 * whose positions serve as record indexes. A change to those rows or their order therefore touches
 * three of the tests.
 */
#include "ui/widgets/grid_summary.h"

#include "data/connection/qd_memory_table.h"
#include "data/filters/filter_expression_parser.h"
#include "foundation/core/money.h"
#include "foundation/format/display_text.h"
#include "ui/widgets/grid_export.h"
#include "ui/widgets/grid_group_model.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>

namespace ardela::ui {
namespace {

// The amount and the age are optional, so that a row can leave a null in either field.
struct Gift {
    const char* ville;
    const char* nom;
    std::optional<std::int64_t> cents;
    std::optional<int> age;
};

std::unique_ptr<data::TQDMemoryTable> Gifts()
{
    // Record 2 has no age and record 3 no amount. The amounts are in cents and range from 1 to
    // 1000000.
    const Gift gifts[] = {
        {"Lyon", "Martin", 10, 30}, {"Paris", "Durand", 20, 40}, {"Lyon", "Dupont", 1, {}},
        {"Lyon", "Martin", {}, 50}, {"Paris", "Durand", 2, 20},  {"Nantes", "Leroy", 1000000, 61},
    };
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("Ville", data::TFieldType::ftString, 20);
    table->AddFieldDef("Nom", data::TFieldType::ftString, 20);
    table->AddFieldDef("Montant", data::TFieldType::ftCurrency);
    table->AddFieldDef("Age", data::TFieldType::ftInteger);
    table->Open();
    for (const Gift& gift : gifts) {
        table->Append();
        table->SetCell(0, gift.ville);
        table->SetCell(1, gift.nom);
        // The cell is left unset when there is no value, which makes it null and not zero.
        if (gift.cents) {
            table->SetCell(2, foundation::Money::FromCents(*gift.cents));
        }
        if (gift.age) {
            table->SetCell(3, *gift.age);
        }
        table->Post();
    }
    return table;
}

// Gives 0 up to the record count less one, the order of the table itself.
std::vector<int> AllRecords(const data::TQDCustomDataSet& dataSet)
{
    std::vector<int> records(static_cast<std::size_t>(dataSet.RecordCount()));
    std::iota(records.begin(), records.end(), 0);
    return records;
}

struct SummaryCase {
    const char* name;
    TGridSummaryItem item;
    std::vector<int> records; // empty: all
    foundation::Value expected;
};

TEST(GridSummary, SummariesSkipNullsAndKeepAmountsExact)
{
    const auto gifts = Gifts();
    // The five amounts add up to 10 + 20 + 1 + 2 + 1000000 = 1000033 cents. Record 3 has none, so
    // alone it counts 0 and its sum is null, not zero. In the average of records 0, 1 and 3 it
    // does not count as a divisor either: (10 + 20) / 2 = 15. Amounts stay Money throughout, while
    // the average of integers is a floating-point number.
    const SummaryCase cases[] = {
        {"sum of amounts", {"Montant", TGridSummaryKind::skSum}, {}, foundation::Money::FromCents(1000033)},
        {"count skips nulls", {"Montant", TGridSummaryKind::skCount}, {}, std::int64_t{5}},
        {"count of nothing", {"Montant", TGridSummaryKind::skCount}, {3}, std::int64_t{0}},
        {"sum of nothing", {"Montant", TGridSummaryKind::skSum}, {3}, foundation::Value::Null()},
        {"average of amounts",
         {"Montant", TGridSummaryKind::skAverage},
         {0, 1, 3},
         foundation::Money::FromCents(15)},
        {"sum of integers", {"Age", TGridSummaryKind::skSum}, {}, std::int64_t{201}},
        {"average of integers", {"Age", TGridSummaryKind::skAverage}, {0, 1}, 35.0},
        {"min of texts", {"Nom", TGridSummaryKind::skMin}, {}, "Dupont"},
        {"max of texts", {"Nom", TGridSummaryKind::skMax}, {}, "Martin"},
        {"max of amounts", {"Montant", TGridSummaryKind::skMax}, {0, 1, 2}, foundation::Money::FromCents(20)},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list in a case stands for the whole table, so a summary over no records at all
        // cannot be written as a case here.
        const std::vector<int> records = c.records.empty() ? AllRecords(*gifts) : c.records;
        EXPECT_EQ(ComputeSummary(*gifts, records, c.item), c.expected);
    }
    // A text field cannot be summed and an unknown field is not ignored: both raise.
    EXPECT_THROW(ComputeSummary(*gifts, AllRecords(*gifts), {"Nom", TGridSummaryKind::skSum}),
                 foundation::Error);
    EXPECT_THROW(ComputeSummary(*gifts, AllRecords(*gifts), {"Inconnu", TGridSummaryKind::skSum}),
                 foundation::Error);
}

TEST(GridSummary, GroupsNestByFieldsWithTheirSummaries)
{
    const auto gifts = Gifts();
    // The view's order: the last rows first.
    const std::vector<int> records = {5, 4, 3, 2, 1, 0};
    const std::vector<TGridGroup> groups =
        BuildGroups(*gifts, records, {"Ville", "Nom"},
                    {{"Montant", TGridSummaryKind::skSum}, {"Age", TGridSummaryKind::skCount}});
    // The groups come sorted by key, although Nantes is the first town met in this order. Inside a
    // group the records keep the view's order, so Lyon holds 3, 2, 0.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].Key, foundation::Value("Lyon"));
    EXPECT_EQ(groups[0].Records, (std::vector<int>{3, 2, 0}));
    // Record 3 has no amount, so Lyon's sum is 1 + 10 = 11 cents; record 2 has no age, so its
    // count is 2.
    EXPECT_EQ(groups[0].Summaries[0], foundation::Value(foundation::Money::FromCents(11)));
    EXPECT_EQ(groups[0].Summaries[1], foundation::Value(std::int64_t{2}));
    ASSERT_EQ(groups[0].Children.size(), 2u);
    EXPECT_EQ(groups[0].Children[0].Key, foundation::Value("Dupont"));
    EXPECT_EQ(groups[0].Children[1].Records, (std::vector<int>{3, 0}));
    EXPECT_EQ(groups[1].Key, foundation::Value("Nantes"));
    EXPECT_EQ(groups[2].Key, foundation::Value("Paris"));
    EXPECT_EQ(groups[2].Records, (std::vector<int>{4, 1}));
    // The last field's groups have no groups below them, only records.
    EXPECT_TRUE(groups[2].Children[0].Children.empty());
}

TEST(GridGroupModel, ShowsGroupRowsAboveTheirRowsAndFollowsTheViewFilter)
{
    const auto gifts = Gifts();
    // The group model reads from the source model, which reads from the table, so the three are
    // declared in that order and the later ones go first.
    TGridDataSetModel source;
    source.SetDataSet(gifts.get());
    source.SetColumns({{"Ville", "Ville"}, {"Nom", "Nom"}, {"Montant", "Montant"}, {"Age", "Age"}});
    TGridGroupModel model(source);
    model.SetGrouping({"Ville"}, {{"Montant", TGridSummaryKind::skSum}});
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex lyon = model.index(0, 0);
    // A group row puts its caption with the number of records in the first column and each summary
    // under its own field. Age has no summary, so its cell is empty.
    EXPECT_EQ(model.data(lyon).toString().toStdString(), "Ville : Lyon (3)");
    EXPECT_EQ(model.data(model.index(0, 2)).toString().toStdString(), "0,11");
    EXPECT_TRUE(model.data(model.index(0, 3)).toString().isEmpty());
    ASSERT_EQ(model.rowCount(lyon), 3);
    // Lyon holds records 0, 2 and 3, so its second row is record 2, Dupont. A group row stands for
    // no single record and gives -1.
    const QModelIndex dupont = model.index(1, 1, lyon);
    EXPECT_EQ(model.data(dupont).toString().toStdString(), "Dupont");
    EXPECT_EQ(model.RecordIndex(dupont), 2);
    EXPECT_EQ(model.parent(dupont), lyon);
    EXPECT_EQ(model.RecordIndex(lyon), -1);

    // Ages 40, 50 and 61 pass, one in each town, so there are still three groups. The filter is
    // set on the source alone, and the group model has to follow. Lyon keeps just record 3, which
    // has no amount, so its sum shows as empty.
    const data::FilterNodePtr filter = data::ParseFilter("Age > 35");
    source.SetViewFilter(filter.get());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 0)).toString().toStdString(), "Ville : Lyon (1)");
    EXPECT_EQ(model.data(model.index(0, 2)).toString().toStdString(), "");

    // Without group fields the three rows are the filtered records themselves, with nothing below
    // them.
    model.SetGrouping({}, {});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

TEST(GridSummary, DatesGroupByTheirDayTheirMonthOrTheirYear)
{
    data::TQDMemoryTable table;
    table.AddFieldDef("Jour", data::TFieldType::ftDate);
    table.AddFieldDef("Montant", data::TFieldType::ftInteger);
    table.Open();
    // Each row has its own power of two as its amount, so a sum tells exactly which rows are in a
    // group: 34 can only be 2 + 32.
    const std::vector<std::pair<std::optional<foundation::TDateTime>, int>> lignes = {
        {foundation::EncodeDate(2024, 3, 1), 1},
        {foundation::EncodeDate(2024, 1, 20), 2},
        {foundation::EncodeDate(2025, 1, 15), 4},
        {foundation::EncodeDate(2024, 1, 15), 8},
        {std::nullopt, 16},
        {foundation::EncodeDate(2024, 1, 20), 32}};
    for (const auto& [jour, montant] : lignes) {
        table.Append();
        table.SetCell(0, jour ? foundation::Value(*jour) : foundation::Value::Null());
        table.SetCell(1, montant);
        table.Post();
    }
    std::vector<int> records(lignes.size());
    std::iota(records.begin(), records.end(), 0);
    struct Case {
        TGridDateGrouping dates;
        std::vector<std::pair<std::string, std::int64_t>> groupes; // key as text, sum of the group
    };
    // January 2024 gives 2 + 8 + 32 = 42, and January 2025 stays apart from it. The groups follow
    // the calendar and not their text, so 20/01/2024 comes before 01/03/2024. The row without a
    // date makes a group of its own, in first place.
    const Case cases[] = {
        {TGridDateGrouping::Day,
         {{"", 16}, {"15/01/2024", 8}, {"20/01/2024", 34}, {"01/03/2024", 1}, {"15/01/2025", 4}}},
        {TGridDateGrouping::Month, {{"", 16}, {"01/2024", 42}, {"03/2024", 1}, {"01/2025", 4}}},
        {TGridDateGrouping::Year, {{"", 16}, {"2024", 43}, {"2025", 4}}},
    };
    for (const auto& c : cases) {
        const auto groups =
            BuildGroups(table, records, {"Jour"}, {{"Montant", TGridSummaryKind::skSum}}, c.dates);
        std::vector<std::pair<std::string, std::int64_t>> lus;
        for (const auto& group : groups) {
            // The null key is turned into an empty text by hand, so that it can be compared with
            // the expected list.
            lus.emplace_back(group.Key.IsNull() ? "" : foundation::DisplayValue(group.Key),
                             group.Summaries[0].ToInt64());
        }
        EXPECT_EQ(lus, c.groupes) << static_cast<int>(c.dates);
    }
}

} // namespace
} // namespace ardela::ui
