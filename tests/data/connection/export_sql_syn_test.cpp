/*
 * Drives TExportSQLSyn over small in-memory tables and compares the SQL files it writes, byte for
 * byte, with text built by hand. Numbers makes the input and Insert the expected statement, so a
 * test states which row range belongs in which file. The fixture's Prepare hands both table and
 * options to one exporter, whose progress calls collect in a list. A test then saves into a
 * temporary folder and reads the results back, so the options must be set before SaveToFile.
 */
#include "data/connection/export_sql_syn.h"

#include "foundation/errors/error.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

namespace ardela::data {
namespace {

using ardela::testing::TempFolder;
using ::testing::ElementsAre;

// A result table of `rows` rows of one integer column N, numbered from 1.
TSQLTable Numbers(int rows)
{
    // The column name goes first in the flat list and is not counted as a row: Numbers(2) gives
    // values ["N",1,2] with rowCount 2.
    std::string values = "\"N\"";
    for (int i = 1; i <= rows; ++i) {
        values += "," + std::to_string(i);
    }
    return TSQLTable::FromJson("{\"fieldCount\":1,\"values\":[" + values +
                               "],\"rowCount\":" + std::to_string(rows) + "}");
}

// Expected statement for the rows from..to, both included. Insert(1, 2) ends in " (1),\r\n (2);"
// with no line break after the semicolon, so a test that joins statements adds the break itself.
std::string Insert(int from, int to)
{
    std::string text = "INSERT INTO \"T\" (\"N\") VALUES \r\n";
    for (int i = from; i <= to; ++i) {
        text += " (" + std::to_string(i) + ")" + (i < to ? ",\r\n" : ";");
    }
    return text;
}

class ExportSQLSynTest : public ::testing::Test {
protected:
    // Keeps a pointer to the caller's table in play, so each test holds the table in a local that
    // outlives its SaveToFile call.
    void Prepare(const TSQLTable* table, int maxInsert, bool manyFiles)
    {
        exporter_.SetDataSet(table);
        exporter_.TableName = "T";
        exporter_.CreateSQL = "CREATE TABLE T(N INTEGER);";
        exporter_.DumpOptions.MaxInsert = maxInsert;
        exporter_.DumpOptions.ManyFiles = manyFiles;
        exporter_.OnProgress = [this](int position, int maximum, const std::string&) {
            progress_.emplace_back(position, maximum);
        };
    }
    std::string File(const std::string& name) const { return TempFolder::Read(folder_.path() / name); }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator promises no order, and the tests compare the names by position.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder_;
    TExportSQLSyn exporter_;
    std::vector<std::pair<int, int>> progress_;
};

TEST_F(ExportSQLSynTest, OneFileCutsTheRowsIntoInsertsOfMaxInsertRows)
{
    const auto table = Numbers(25);
    Prepare(&table, 10, false);
    exporter_.SaveToFile((folder_.path() / "Base.sql").string());
    // 25 rows at 10 per statement give 10, 10 and 5. A line break separates the statements and
    // none follows the last one.
    EXPECT_EQ(File("Base.sql"), "CREATE TABLE T(N INTEGER);\r\n" + Insert(1, 10) + "\r\n" + Insert(11, 20) +
                                    "\r\n" + Insert(21, 25));
    // Progress starts with a call at 0, before the first row, then counts up to the row total.
    EXPECT_EQ(progress_.front(), std::make_pair(0, 25));
    EXPECT_EQ(progress_[1], std::make_pair(1, 25));
    EXPECT_EQ(progress_.back(), std::make_pair(25, 25));
}

TEST_F(ExportSQLSynTest, ManyFilesPutTheCreateTextApartAndNumberTheRowFiles)
{
    const auto table = Numbers(25);
    Prepare(&table, 10, true);
    exporter_.SaveToFile((folder_.path() / "Base.sql").string());
    // The create text takes number 1 and the rows number 2, followed by a counter because the
    // limit splits them into three files.
    EXPECT_THAT(Files(), ElementsAre("Base_1.sql", "Base_2_1.sql", "Base_2_2.sql", "Base_2_3.sql"));
    EXPECT_EQ(File("Base_1.sql"), "CREATE TABLE T(N INTEGER);\r\n");
    EXPECT_EQ(File("Base_2_2.sql"), Insert(11, 20));
    EXPECT_EQ(File("Base_2_3.sql"), Insert(21, 25));
}

TEST_F(ExportSQLSynTest, TheFileNumberTakesAsManyDigitsAsTheLastOne)
{
    const auto table = Numbers(12);
    Prepare(&table, 1, true);
    // Without a create text no Base_1.sql appears, so the folder holds just the 12 row files,
    // which still carry the number 2.
    exporter_.CreateSQL.clear();
    exporter_.SaveToFile((folder_.path() / "Base.sql").string());
    const auto files = Files();
    // Stops here on a wrong count, because front and back need a non-empty list. The padded 01 to
    // 12 also makes the sorted names follow the row order.
    ASSERT_EQ(files.size(), 12u);
    EXPECT_EQ(files.front(), "Base_2_01.sql");
    EXPECT_EQ(files.back(), "Base_2_12.sql");
    EXPECT_EQ(File("Base_2_12.sql"), Insert(12, 12));
}

TEST_F(ExportSQLSynTest, ManyFilesWithoutLimitWriteOneRowFile)
{
    const auto table = Numbers(3);
    // A limit of 0 means no limit: the three rows share one statement, and the lone row file gets
    // no counter.
    Prepare(&table, 0, true);
    exporter_.SaveToFile((folder_.path() / "Base.sql").string());
    EXPECT_THAT(Files(), ElementsAre("Base_1.sql", "Base_2.sql"));
    EXPECT_EQ(File("Base_2.sql"), Insert(1, 3));
}

TEST_F(ExportSQLSynTest, WithoutRowsOnlyTheCreateTextIsWritten)
{
    const auto table = Numbers(0);
    Prepare(&table, 10, false);
    exporter_.SaveToFile((folder_.path() / "a.sql").string());
    EXPECT_EQ(File("a.sql"), "CREATE TABLE T(N INTEGER);\r\n");
    exporter_.CreateSQL.clear();
    // A null data set is accepted and counts as having no rows. Neither save may report progress,
    // as the last check covers both.
    exporter_.SetDataSet(nullptr);
    exporter_.SaveToFile((folder_.path() / "b.sql").string());
    EXPECT_EQ(File("b.sql"), "");
    EXPECT_TRUE(progress_.empty());
}

TEST_F(ExportSQLSynTest, ColumnTypesComeFromTheRowsAndCanBeSetByName)
{
    // The values run name by name, then row by row: N is null in the first row and B in the
    // second, so a type cannot be read from one fixed row.
    const auto table = TSQLTable::FromJson(
        R"({"fieldCount":3,"values":["N","T","B",null,"1","￰Af8=",2,"x",null],"rowCount":2})");
    exporter_.SetDataSet(&table);
    // Column names are matched without regard to case.
    EXPECT_EQ(exporter_.GetFieldType("n"), TSQLDBFieldType::ftInt64);
    EXPECT_EQ(exporter_.GetFieldType("T"), TSQLDBFieldType::ftUTF8);
    EXPECT_EQ(exporter_.GetFieldType("B"), TSQLDBFieldType::ftBlob);
    EXPECT_EQ(exporter_.GetFieldType("absent"), TSQLDBFieldType::ftUnknown);
    exporter_.SetFieldType("T", TSQLDBFieldType::ftInt64);
    // Naming a column that does not exist must pass without an exception.
    exporter_.SetFieldType("absent", TSQLDBFieldType::ftBlob);
    EXPECT_EQ(exporter_.GetFieldType("T"), TSQLDBFieldType::ftInt64);
    // Taking the data set away also drops the type set by hand for T.
    exporter_.SetDataSet(nullptr);
    EXPECT_EQ(exporter_.GetFieldType("T"), TSQLDBFieldType::ftUnknown);
}

TEST_F(ExportSQLSynTest, ValuesAreWrittenByTheKindTheBaseHeldAndNamesAsQuotedIdentifiers)
{
    // I declared integer, T text, and a column whose name would close the list
    const auto table = TSQLTable::FromJson(
        R"({"fieldCount":3,"values":["I","T","N\") VALUES (1); DROP TABLE x; --",)"
        R"("1); DROP TABLE x; --",5,2.5,  7,0.5,"￰Af8=",  null,"",1,  "",null,"O'Brien"],"rowCount":4})");
    Prepare(&table, 0, false);
    exporter_.CreateSQL.clear();
    exporter_.TableName = "T\"x";
    // The third column stays undeclared, so its values are written by what each cell holds.
    exporter_.SetFieldType("I", TSQLDBFieldType::ftInt64);
    exporter_.SetFieldType("T", TSQLDBFieldType::ftUTF8);
    exporter_.SaveToFile((folder_.path() / "a.sql").string());
    EXPECT_EQ(File("a.sql"),
              "INSERT INTO \"T\"\"x\" (\"I\",\"T\",\"N\"\") VALUES (1); DROP TABLE x; --\") VALUES \r\n"
              " ('1); DROP TABLE x; --','5',2.5),\r\n"
              " (7,'0.5',x'01FF'),\r\n"
              " (null,'',1),\r\n"
              " ('',null,'O''Brien');");
}

TEST_F(ExportSQLSynTest, AFileThatCannotBeCreatedIsAnError)
{
    const auto table = Numbers(1);
    Prepare(&table, 0, false);
    // The exporter does not create the missing folder on its way to the file.
    EXPECT_THROW(exporter_.SaveToFile((folder_.path() / "absent" / "a.sql").string()), foundation::Error);
}

} // namespace
} // namespace ardela::data
