#include "data/datasets/qd_row_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ardela::data;
using ardela::foundation::Value;

// Every cell of the table, row by row, as text ("-" for Null).
std::vector<std::string> Dump(const TQDRowTable& table)
{
    std::vector<std::string> rows;
    for (int r = 0; r < table.RowCount(); ++r) {
        std::string row;
        const auto cells = table.Row(r);
        for (std::size_t f = 0; f < cells.size(); ++f) {
            EXPECT_EQ(&cells[f], &table.Cell(r, static_cast<int>(f)));
            row += (f > 0 ? "|" : "") + (cells[f].IsNull() ? std::string("-") : cells[f].ToText());
        }
        rows.push_back(row);
    }
    return rows;
}

TQDRowTable Numbered(int rows)
{
    TQDRowTable table;
    table.AddField({"ID", TFieldType::ftInteger, 0});
    table.AddField({"Nom", TFieldType::ftString, 20});
    for (int r = 0; r < rows; ++r) {
        table.AppendRow({Value(r), Value("n" + std::to_string(r))});
    }
    return table;
}

// The cells live column by column and the columns grow together: every change of shape keeps
// each row's cells on their row, past the growth of the columns too.
TEST(QDRowTableTest, EveryChangeKeepsTheCellsOfEachRow)
{
    TQDRowTable table = Numbered(40); // past the first growths
    ASSERT_EQ(table.RowCount(), 40);
    EXPECT_EQ(table.Cell(39, 1).ToText(), "n39");
    EXPECT_EQ(table.Cell(17, 0).ToInt64(), 17);

    table.DeleteRow(0);
    table.DeleteRow(38); // the last one
    ASSERT_EQ(table.RowCount(), 38);
    EXPECT_EQ(Dump(table).front(), "1|n1");
    EXPECT_EQ(Dump(table).back(), "38|n38");

    table.ReplaceRow(5, {Value(100), Value("cent")});
    table.AddField({"Note", TFieldType::ftString, 20}); // Null in every existing row
    EXPECT_EQ(Dump(table)[5], "100|cent|-");
    table.AppendRow({Value(41), Value("n41"), Value("fin")});
    EXPECT_EQ(Dump(table).back(), "41|n41|fin");

    table.TruncateFields(1);
    table.TruncateRows(3);
    EXPECT_EQ(Dump(table), (std::vector<std::string>{"1", "2", "3"}));
    table.AppendRow({Value(9)}); // after truncated rows, a cell starts empty
    table.AddField({"Nom", TFieldType::ftString, 20});
    EXPECT_EQ(Dump(table), (std::vector<std::string>{"1|-", "2|-", "3|-", "9|-"}));

    table.Clear();
    EXPECT_EQ(table.RowCount(), 0);
    table.AppendRow({Value(1), Value("un")});
    EXPECT_EQ(Dump(table), (std::vector<std::string>{"1|un"}));
}

TEST(QDRowTableTest, RowsWithoutFieldsGetNullInTheFirstFieldAdded)
{
    TQDRowTable table;
    table.AppendRow({});
    table.AppendRow({});
    table.AddField({"ID", TFieldType::ftInteger, 0});
    EXPECT_EQ(Dump(table), (std::vector<std::string>{"-", "-"}));
    table.TruncateFields(0);
    EXPECT_EQ(table.RowCount(), 2);
}

TEST(QDRowTableTest, ReservedRoomKeepsTheRowsAndConvertsCells)
{
    TQDRowTable table = Numbered(3);
    table.Reserve(1000);
    table.AppendRow({Value("7"), Value(8)}); // converted to the fields' types
    EXPECT_EQ(table.Cell(3, 0).Kind(), ardela::foundation::ValueKind::Int64);
    EXPECT_EQ(Dump(table), (std::vector<std::string>{"0|n0", "1|n1", "2|n2", "7|8"}));
    EXPECT_THROW(table.AppendRow({Value(1)}), std::exception);
    EXPECT_EQ(table.RowCount(), 4);
}

} // namespace
