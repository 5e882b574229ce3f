/*
 * Tests the row indexes that decide which rows of a TQDRowTable are shown and in which order. An
 * index keeps a list of row numbers: detail fields with wanted values and the OnFilter event
 * choose the rows, and the order fields sort them. New wanted values wait for a Rebuild, while a
 * new order takes effect by itself on a list already built. TSynIndexIndex works on top of another
 * index, so its entries are positions in that index and not table rows.
 */
#include "data/datasets/syn_index.h"

#include "data/datasets/qd_row_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <numeric>

namespace ardela::data {
namespace {

using foundation::Value;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Six persons; row numbers 0 to 5. Two share Nom and Prenom to show the sort keeps their order.
class SynIndexTest : public ::testing::Test {
protected:
    // Ages are 40, Null, 7, 12, 40 and 3, on which many expected lists below rest. Row 3 has no
    // Nom, CodePostal or Ville.
    SynIndexTest()
    {
        table_.AddField({"Nom", TFieldType::ftString, 50});
        table_.AddField({"Prenom", TFieldType::ftString, 50});
        table_.AddField({"Age", TFieldType::ftLargeint, 0});
        table_.AddField({"CodePostal", TFieldType::ftString, 5});
        table_.AddField({"Ville", TFieldType::ftString, 50});
        const Value null = Value::Null();
        add({"Rose", "Anne", 40, "75001", "Paris"});
        add({"dupont", "Zoé", null, "69001", "Lyon"});
        add({"Roseau", "Paul", 7, "75001", "Paris"});
        add({null, "Marc", 12, null, null});
        add({"Dupont", "Anne", 40, "69001", "Lyon"});
        add({"Dupont", "Anne", 3, "75001", "Paris"});
    }
    void add(std::vector<Value> cells) { table_.AppendRow(std::move(cells)); }
    static std::vector<int> Entries(const TSynIndex& index)
    {
        std::vector<int> rows;
        for (int i = 0; i < index.Count(); ++i) {
            rows.push_back(index.GetItems(i));
        }
        return rows;
    }

    TQDRowTable table_;
};

TEST_F(SynIndexTest, OrdersAsTheFieldListSays)
{
    struct Case {
        std::string order;
        std::vector<int> rows;
    };
    // In the second case row 3 leads with its Null Nom, then come the Duponts with Zoé before the
    // two Annes, then Rose and Roseau. DESC belongs to the one field it follows, so Nom still
    // ascends there.
    const std::vector<Case> cases = {
        {"", {0, 1, 2, 3, 4, 5}},                    // source order
        {"Nom, Prenom DESC", {3, 1, 4, 5, 0, 2}},    // null first, case ignored, equal rows stay
        {"Nom DESC, Prenom", {2, 0, 4, 5, 1, 3}},    // desc puts the null last
        {"Age", {1, 5, 2, 3, 0, 4}},                 // integers by value, null first
        {"Age DESC Nom", {4, 0, 3, 2, 5, 1}},        // without comma too
        {"Inconnu, Ville", {3, 1, 4, 0, 2, 5}},      // an unknown name is ignored
        {"Inconnu DESC, Ville", {3, 1, 4, 0, 2, 5}}, // and so is its DESC
    };
    for (const auto& c : cases) {
        TSynIndexTable index(&table_);
        index.SetOrderFields(c.order);
        index.Rebuild(false);
        EXPECT_THAT(Entries(index), ElementsAreArray(c.rows)) << c.order;
    }
}

TEST_F(SynIndexTest, DetailFieldsRestrictWithNullsAndPartialKeys)
{
    struct Case {
        std::string fields;
        std::vector<Value> values;
        bool partial;
        std::vector<int> rows;
    };
    const Value null = Value::Null();
    // Each wanted value must match: 69001 with Paris finds nothing. A text is compared in the
    // column's type, so "40" finds the integer 40. PartialKey does not turn Null into a prefix
    // that fits all rows.
    const std::vector<Case> cases = {
        {"Nom", {"Rose"}, false, {0}},
        {"Nom", {"Ros"}, true, {0, 2}}, // Rose and Roseau
        {"Nom", {"Ros"}, false, {}},
        {"Nom", {null}, false, {3}}, // Null keeps only null cells
        {"Nom", {null}, true, {3}},
        {"CodePostal;Ville", {"75001", "Paris"}, false, {0, 2, 5}},
        {"CodePostal,Ville", {"69001", "Paris"}, false, {}},
        {"Age", {"40"}, false, {0, 4}}, // a text wanted in an integer column
        {"Age", {"abc"}, false, {}},    // a text that is no integer matches nothing
        {"Age", {null}, false, {1}},
    };
    for (const auto& c : cases) {
        TSynIndexTable index(&table_);
        index.Options.PartialKey = c.partial;
        index.Options.CaseInsensitive = true;
        index.SetDetailFields(c.fields);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // An integer Value addresses the detail field by position, a text one by its name.
            index.SetDetailValues(Value(static_cast<int>(i)), c.values[i]);
        }
        index.Rebuild(false);
        EXPECT_THAT(Entries(index), ElementsAreArray(c.rows)) << c.fields << " partial=" << c.partial;
    }
}

TEST_F(SynIndexTest, DetailFieldsAreReadFromSemicolonListsAndValuesByName)
{
    TSynIndexTable index(&table_);
    // Inconnu is not a column and drops out, leaving CodePostal at position 0 and Ville at 1.
    // Position 5, asked for below, gives Null instead of raising.
    index.SetDetailFields("CodePostal;Ville;Inconnu");
    EXPECT_EQ(index.DetailFieldCount(), 2);
    index.SetDetailValues(Value("Ville"), Value("Lyon"));
    index.SetDetailValues(Value("CodePostal"), Value("69001"));
    EXPECT_EQ(index.GetDetailValues(Value(1)), Value("Lyon"));
    EXPECT_TRUE(index.GetDetailValues(Value(5)).IsNull());
    index.Rebuild(false);
    EXPECT_THAT(Entries(index), ElementsAre(1, 4));
}

TEST_F(SynIndexTest, ChangingTheOrderResortsWithoutRebuildingButDetailValuesNeedOne)
{
    TSynIndexTable index(&table_);
    index.SetDetailFields("Ville");
    index.SetDetailValues(Value(0), Value("Paris"));
    index.Rebuild(false);
    // The Paris rows 0, 2 and 5 have ages 40, 7 and 3, so the list turns to 5, 2, 0 with no
    // Rebuild.
    index.SetOrderFields("Age");
    EXPECT_THAT(Entries(index), ElementsAre(5, 2, 0));
    index.SetDetailValues(Value(0), Value("Lyon"));
    EXPECT_THAT(Entries(index), ElementsAre(5, 2, 0)); // not rebuilt yet
    index.Rebuild(false);
    EXPECT_THAT(Entries(index), ElementsAre(1, 4));
}

TEST_F(SynIndexTest, FilterEventAndIndexOverIndex)
{
    TSynIndexTable index(&table_);
    index.OnFilter = [](TSynIndex& self, int row, bool& accept) {
        // Column 2 is Age. Null is tested first, so ToInt64 is reached only for rows that have a
        // number.
        accept = !self.CellValue(row, 2).IsNull() && self.CellValue(row, 2).ToInt64() >= 7;
    };
    index.SetOrderFields("Age DESC");
    index.Rebuild(false);
    EXPECT_THAT(Entries(index), ElementsAre(0, 4, 3, 2));

    // A search over what the first index shows: entries are positions in it.
    TSynIndexIndex search(&index);
    // The first index lists rows 0, 4, 3, 2, that is Rose, Dupont, Null and Roseau, so "ros" fits
    // positions 0 and 3 once case is ignored.
    search.SetDetailFields("Nom");
    search.Options.PartialKey = true;
    search.SetDetailValues(Value(0), Value("ros"));
    search.Rebuild(true);
    EXPECT_THAT(Entries(search), ElementsAre()); // case counts unless told otherwise
    search.Options.CaseInsensitive = true;
    search.Rebuild(true);
    EXPECT_THAT(Entries(search), ElementsAre(0, 3));
    // Two steps lead back to the table: entry 1 of search is position 3 of index, which holds row
    // 2. indexFromRow goes the other way and gives -1 for row 1, filtered out by its Null Age.
    EXPECT_EQ(index.GetItems(search.GetItems(1)), 2);
    EXPECT_EQ(index.indexFromRow(2), 3);
    EXPECT_EQ(index.indexFromRow(1), -1);
}

TEST_F(SynIndexTest, ComputedColumnsComeThroughTheEvents)
{
    // Column 100 is a computed length of Ville.
    TSynIndexTable index(&table_);
    // 100 lies beyond the five real columns. Leaving ndx alone for other names lets Age be found
    // in the table as usual.
    index.OnFindField = [](TSynIndex&, const std::string& name, int& ndx) {
        if (name == "LongueurVille") {
            ndx = 100;
        }
    };
    // Gives the ascending result, as the index applies DESC itself. The column argument can be
    // ignored: Age is still compared by its own values, as 5, 2, 0 shows. Row 3 has a Null Ville,
    // whose text has length 0, and ends last.
    index.OnCompare = [](TSynIndex& self, int a, int b, int, int& value) {
        auto length = [&](int row) { return self.CellValue(row, 4).ToText().size(); };
        value = length(a) < length(b) ? -1 : (length(b) < length(a) ? 1 : 0);
    };
    index.SetOrderFields("LongueurVille DESC, Age");
    index.Rebuild(false);
    EXPECT_THAT(Entries(index), ElementsAre(5, 2, 0, 1, 4, 3));

    // A wanted value on a computed column asks the table for a value it cannot give.
    index.SetDetailFields("LongueurVille");
    index.SetDetailValues(Value(0), Value(4));
    EXPECT_THROW(index.Rebuild(false), foundation::Error);
}

// The sort compares precomputed keys; its order must be the comparison's, for every type.
TEST(SynIndexKeysTest, KeyOrderIsTheComparisonsOrder)
{
    using foundation::Money;
    using foundation::TDateTime;
    const Value null = Value::Null();
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    // Eight values per column, since row r takes the r-th of each. Duplicates reveal whether equal
    // rows keep their order; negative numbers and -0.0 beside 0.0 are values whose raw bits do not
    // sort as the numbers do.
    const std::vector<std::pair<TFieldType, std::vector<Value>>> columns = {
        {TFieldType::ftLargeint, {5, null, -3, lowest, 0, 5, std::numeric_limits<std::int64_t>::max(), -3}},
        {TFieldType::ftFloat, {0.5, -0.0, 0.0, null, -1e300, 1e-300, -2.5, 0.5}},
        {TFieldType::ftCurrency,
         {Money::FromCents(-1), null, Money::FromCents(1), Money::FromRaw(lowest), Money::FromCents(0),
          Money::FromCents(-1), Money::FromUnits(7), Money::FromRaw(5)}},
        {TFieldType::ftDateTime,
         {TDateTime(45000.5), TDateTime(-1.25), null, TDateTime(0), TDateTime(45000.25), TDateTime(-1.25),
          TDateTime(2), TDateTime(-700000)}},
        {TFieldType::ftBoolean, {true, null, false, true, false, null, true, false}},
        {TFieldType::ftString, {"b", "B", "a", null, "", "é", "Zz", "zZ"}},
    };
    TQDRowTable table;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        table.AddField({"C" + std::to_string(c), columns[c].first, 0});
    }
    for (std::size_t r = 0; r < columns[0].second.size(); ++r) {
        std::vector<Value> row;
        for (const auto& column : columns) {
            row.push_back(column.second[r]);
        }
        table.AppendRow(std::move(row));
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        for (const std::string direction : {"", " DESC"}) {
            std::vector<int> expected(static_cast<std::size_t>(table.RowCount()));
            std::iota(expected.begin(), expected.end(), 0);
            const auto compare = FieldCompareOf(columns[c].first);
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                const int result =
                    compare(table.Cell(a, static_cast<int>(c)), table.Cell(b, static_cast<int>(c)));
                // DESC negates the comparison instead of reversing the list, so equal rows stay in
                // source order: the two 5s in column 0 remain rows 0 and 5 both ways.
                return (direction.empty() ? result : -result) < 0;
            });
            TSynIndexTable index(&table);
            index.SetOrderFields("C" + std::to_string(c) + direction);
            index.Rebuild(false);
            std::vector<int> rows;
            for (int i = 0; i < index.Count(); ++i) {
                rows.push_back(index.GetItems(i));
            }
            EXPECT_EQ(rows, expected) << "C" << c << direction;
        }
    }
}

TEST_F(SynIndexTest, EntriesOutsideTheListRaise)
{
    TSynIndexTable index(&table_);
    index.Rebuild(false);
    try {
        // Count() is 6 here and valid entries end at 5; the message carries the refused position.
        index.GetItems(index.Count());
        FAIL();
    } catch (const foundation::Error& e) {
        EXPECT_STREQ(e.what(), "Index de liste hors limites (6)");
    }
    EXPECT_THROW(index.GetItems(-1), foundation::Error);
}

TEST_F(SynIndexTest, ChangingTheTableClearsAndParsesAgain)
{
    TSynIndexTable index;
    // Without a table there is no column to find for Age, and the list stays empty. The order text
    // is kept, and takes effect after SetTable without a second SetOrderFields.
    index.SetOrderFields("Age");
    index.Rebuild(false);
    EXPECT_EQ(index.Count(), 0);
    index.SetTable(&table_);
    index.Rebuild(false);
    EXPECT_THAT(Entries(index), ElementsAre(1, 5, 2, 3, 0, 4));
}

} // namespace
} // namespace ardela::data
