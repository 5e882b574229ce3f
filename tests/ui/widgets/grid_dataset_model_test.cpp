/*
 * Checks the grid's model against in-memory datasets, with no grid widget around it. Each test
 * attaches a dataset with SetDataSet, gives the model its columns, then changes the sort, filter,
 * find text or lookups and reads the rows back as display text. The model keeps its own order and
 * selection of rows, so a view row and a dataset record are different numbers, and several tests
 * pin down that mapping. Others change the dataset behind the model and expect the next read to
 * show it without a refresh call.
 */
#include "ui/widgets/grid_dataset_model.h"

#include "data/filters/filter_expression_parser.h"
#include "testing/data/sample_people.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

// One column per field, in field order, so a model column number equals the field number used with
// SetCell. Both texts of a column are the field name.
TGridColumns ColumnsOf(const data::TQDCustomDataSet& dataSet)
{
    TGridColumns columns;
    for (const data::TQDFieldDef& field : dataSet.FieldDefs()) {
        columns.push_back({field.Name, field.Name});
    }
    return columns;
}

// Reads through rowCount and CellText, so the result has the model's sort, filter and find text
// applied, from top to bottom.
std::vector<std::string> Column(const TGridDataSetModel& model, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts.push_back(model.CellText(row, column));
    }
    return texts;
}

// A long list paints without reading every row: only those in sight are asked for.
TEST(GridDataSetModel, FirstPaintReadsOnlyTheRowsInSight)
{
    data::TQDMemoryTable table;
    table.AddFieldDef("ID", data::TFieldType::ftInteger);
    table.AddFieldDef("Nom", data::TFieldType::ftString, 20);
    table.Open();
    table.BeginUpdate();
    for (int i = 0; i < 100000; ++i) {
        table.Append();
        table.SetCell(0, i);
        table.SetCell(1, "Nom " + std::to_string(i));
        table.Post();
    }
    table.EndUpdate();
    // The table, model and view are declared in this order so that they are destroyed in reverse,
    // and none outlives what it reads from.
    TGridDataSetModel model;
    model.SetDataSet(&table);
    model.SetColumns(ColumnsOf(table));
    QTableView view;
    // With precision 0, Qt sizes sections to their contents from the visible area only. A larger
    // value would read further rows and blur the count checked below.
    view.verticalHeader()->setResizeContentsPrecision(0);
    view.horizontalHeader()->setResizeContentsPrecision(0);
    view.resize(400, 300);
    view.setModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.repaint();
    EXPECT_EQ(model.rowCount(), 100000);
    EXPECT_GT(model.RowsRead(), 0);
    EXPECT_LT(model.RowsRead(), 100);

    // The jump to the end must skip the rows between. The limit rises by only 100 for this second
    // screenful, far below the 100000 rows passed over.
    view.scrollToBottom();
    view.repaint();
    EXPECT_LT(model.RowsRead(), 200);
    EXPECT_EQ(model.CellText(model.rowCount() - 1, 1), "Nom 99999");
}

// The ids are the expected texts of column 0 from top to bottom. Column -1 asks for no sort.
struct SortCase {
    const char* name;
    int column;
    Qt::SortOrder order;
    std::vector<std::string> ids;
};

TEST(GridDataSetModel, SortsByTypeOfTheColumnWithoutTouchingTheDataset)
{
    const auto people = testing::SamplePeople();
    TGridDataSetModel model;
    model.SetDataSet(people.get());
    model.SetColumns(ColumnsOf(*people));
    const SortCase cases[] = {
        {"text ascending, case ignored", 1, Qt::AscendingOrder, {"1", "5", "4", "2", "3"}},
        {"amount descending", 3, Qt::DescendingOrder, {"3", "5", "1", "2", "4"}},
        {"date ascending", 4, Qt::AscendingOrder, {"4", "2", "1", "3", "5"}},
        {"no sort", -1, Qt::AscendingOrder, {"1", "2", "3", "4", "5"}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One model serves all the cases, so the last one also shows that column -1 drops the
        // earlier sorts and brings back dataset order.
        model.sort(c.column, c.order);
        EXPECT_EQ(Column(model, 0), c.ids);
    }
    // Sorting belongs to the model alone: the dataset's cursor is still on record 1 and its own
    // index order is unchanged.
    EXPECT_EQ(people->RecNo(), 1);
    EXPECT_EQ(people->IndexFieldNames(), "");
}

TEST(GridDataSetModel, FilterAndFindKeepRecordIndexesOfTheDataset)
{
    const auto people = testing::SamplePeople();
    TGridDataSetModel model;
    model.SetDataSet(people.get());
    model.SetColumns(ColumnsOf(*people));
    const data::FilterNodePtr filter = data::ParseFilter("Nom LIKE 'Du%'");
    model.SetViewFilter(filter.get());
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"1", "4", "5"}));
    // The filter leaves IDs 1, 4 and 5, which are records 0, 3 and 4. View row 1 is therefore
    // record 3, and record 4 is view row 2. Record 1 is filtered out and gives -1.
    EXPECT_EQ(model.RecordIndex(1), 3);
    EXPECT_EQ(model.ViewRowOfRecord(4), 2);
    EXPECT_EQ(model.ViewRowOfRecord(1), -1);

    // The find text narrows what the filter left. Once the filter is removed, the next search can
    // reach ID 3, which the filter had excluded.
    model.SetFindText("ANNE");
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"5"}));
    model.SetViewFilter(nullptr);
    model.SetFindText("EÁN");
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"3"}));
    model.SetFindText("");
    EXPECT_EQ(model.rowCount(), 5);

    // Rows added to the dataset appear; the view follows the count.
    people->Append();
    people->SetCell(0, 6);
    people->SetCell(1, "Zola");
    people->Post();
    EXPECT_EQ(model.rowCount(), 6);
    // A closed dataset stays attached but counts as having no rows.
    people->Close();
    EXPECT_EQ(model.rowCount(), 0);
}

struct AgreeCase {
    const char* filter;
    bool caseInsensitive;
};

// The view's filter keeps the rows that the data layer's own filter keeps, whichever way the
// model tests them.
TEST(GridDataSetModel, ViewFilterKeepsTheRowsTheDataLayerKeeps)
{
    auto people = testing::SamplePeople();
    for (const char* nom : {"Élodie", "élan", "DUPRÉ", "dupré", ""}) {
        people->Append();
        // Adds the byte length of the name to 10, so in UTF-8 "Élodie" gets 17 and the empty name
        // 10. These IDs all begin with 1, which gives the ID LIKE '1%' case several rows to match.
        people->SetCell(0, 10 + static_cast<int>(std::string(nom).size()));
        // For the empty entry the name is never assigned, so the filters also meet a record whose
        // Nom was left alone.
        if (*nom != 0) {
            people->SetCell(1, nom);
        }
        people->Post();
    }
    const AgreeCase cases[] = {
        {"Nom LIKE 'du%'", true},
        {"Nom LIKE 'du%'", false},
        {"Nom LIKE 'Du%'", false},
        {"Nom LIKE 'él%'", true},
        {"Nom LIKE 'ÉL%'", false},
        {"Nom LIKE 'dupr%'", true},
        {"Nom LIKE 'Du%' AND Prenom LIKE 'a%'", true},
        {"Nom LIKE 'D_p%'", true},
        {"Nom LIKE '%'", true},
        {"Nom LIKE 'O''B*'", true},
        {"ID LIKE '1%'", true},
        {"Nom NOT LIKE 'Du%'", true},
    };
    for (const AgreeCase& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.caseInsensitive ? " (case ignored)" : ""));
        TGridDataSetModel model;
        model.SetDataSet(people.get());
        model.SetColumns(ColumnsOf(*people));
        const data::FilterNodePtr filter = data::ParseFilter(c.filter);
        model.SetViewFilter(filter.get(), {c.caseInsensitive, false});
        std::vector<std::string> shown = Column(model, 0);

        // The dataset gets the same settings and filter text as the model, and its visible rows
        // become the expected result.
        people->FilterSettings = {c.caseInsensitive, false};
        people->SetFilter(c.filter);
        people->SetFiltered(true);
        std::vector<std::string> kept;
        for (int row = 0; row < people->RecordCount(); ++row) {
            kept.push_back(people->CellAt(row, 0).ToText());
        }
        // Turned off again so that the next case's model starts from all the records.
        people->SetFiltered(false);
        EXPECT_EQ(shown, kept);
    }
}

TEST(GridDataSetModel, LookupColumnsShowAndSortByTheLookedUpText)
{
    const auto people = testing::SamplePeople();
    data::TQDMemoryTable ranks;
    ranks.AddFieldDef("id", data::TFieldType::ftInteger);
    ranks.AddFieldDef("value", data::TFieldType::ftString, 20);
    ranks.Open();
    const std::pair<int, const char*> values[] = {{1, "zéro"}, {2, "deux"}, {3, "Alpha"}, {4, "quatre"}};
    for (const auto& [id, text] : values) {
        ranks.Append();
        ranks.SetCell(0, id);
        ranks.SetCell(1, text);
        ranks.Post();
    }
    TGridDataSetModel model;
    model.SetDataSet(people.get());
    model.SetColumns(ColumnsOf(*people));
    // Keys are matched in column 0 of ranks and texts taken from column 1. The column is named
    // "id" here although the field is "ID". ID 5 has no entry in ranks and shows an empty text.
    model.SetLookups({{"id", TGridLookup{&ranks, 0, 1}}});
    EXPECT_TRUE(model.IsLookupColumn(0));
    EXPECT_EQ(Column(model, 0), (std::vector<std::string>{"zéro", "deux", "Alpha", "quatre", ""}));
    // Sorted by looked-up text, the empty one comes first, then Alpha, deux, quatre and zéro,
    // which are IDs 5, 3, 2, 4 and 1.
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, 1),
              (std::vector<std::string>{"Dupuis", "O'Brien", "Martin", "Durand", "Dupont"}));
}

// The dataset's own filter and order change which rows sit at each position: the model follows
// at once, also under its own sort and filter, whose record positions would be stale.
TEST(GridDataSetModel, FollowsTheDatasetsFilterAndOrder)
{
    const auto people = ardela::testing::SamplePeople();
    TGridDataSetModel model;
    model.SetDataSet(people.get());
    model.SetColumns(ColumnsOf(*people));
    model.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(Column(model, 1),
              (std::vector<std::string>{"Dupont", "Dupuis", "Durand", "Martin", "O'Brien"}));

    people->SetFilter("ID >= 2");
    people->SetFiltered(true);
    EXPECT_EQ(Column(model, 1), (std::vector<std::string>{"Dupuis", "Durand", "Martin", "O'Brien"}));
    // Another filter with as many rows.
    people->SetFilter("ID <= 4");
    // Both filters leave four rows, so a model that only compared row counts would miss the change
    // and keep Dupuis instead of Dupont.
    EXPECT_EQ(Column(model, 1), (std::vector<std::string>{"Dupont", "Durand", "Martin", "O'Brien"}));
    people->SetFiltered(false);
    EXPECT_EQ(model.rowCount(), 5);

    const data::FilterNodePtr du = data::ParseFilter("Nom LIKE 'Du%'");
    // The model's sort is dropped first, as it would otherwise hide the dataset's new order.
    model.sort(-1, Qt::AscendingOrder);
    model.SetViewFilter(du.get());
    people->SetIndexFieldNames("Nom DESC");
    EXPECT_EQ(Column(model, 1), (std::vector<std::string>{"Durand", "Dupuis", "Dupont"}));
}

} // namespace
} // namespace ardela::ui
