#include "data/connection/export_sql_syn.h"

#include "foundation/core/error.h"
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
    std::string values = "\"N\"";
    for (int i = 1; i <= rows; ++i) {
        values += "," + std::to_string(i);
    }
    return TSQLTable::FromJson("{\"fieldCount\":1,\"values\":[" + values +
                               "],\"rowCount\":" + std::to_string(rows) + "}");
}

std::string Insert(int from, int to)
{
    std::string text = "INSERT INTO `T` (N) VALUES \r\n";
    for (int i = from; i <= to; ++i) {
        text += " (" + std::to_string(i) + ")" + (i < to ? ",\r\n" : ";");
    }
    return text;
}

class ExportSQLSynTest : public ::testing::Test {
protected:
    void Prepare(const TSQLTable* table, int maxInsert, bool manyFiles)
    {
        exporter.SetDataSet(table);
        exporter.TableName = "T";
        exporter.CreateSQL = "CREATE TABLE T(N INTEGER);";
        exporter.DumpOptions.MaxInsert = maxInsert;
        exporter.DumpOptions.ManyFiles = manyFiles;
        exporter.OnProgress = [this](int position, int maximum, const std::string&) {
            progress.emplace_back(position, maximum);
        };
    }
    std::string File(const std::string& name) const { return TempFolder::Read(folder.path() / name); }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;
    TExportSQLSyn exporter;
    std::vector<std::pair<int, int>> progress;
};

TEST_F(ExportSQLSynTest, OneFileCutsTheRowsIntoInsertsOfMaxInsertRows)
{
    const auto table = Numbers(25);
    Prepare(&table, 10, false);
    exporter.SaveToFile((folder.path() / "Base.sql").string());
    EXPECT_EQ(File("Base.sql"), "CREATE TABLE T(N INTEGER);\r\n" + Insert(1, 10) + "\r\n" + Insert(11, 20) +
                                    "\r\n" + Insert(21, 25));
    EXPECT_EQ(progress.front(), std::make_pair(0, 25));
    EXPECT_EQ(progress[1], std::make_pair(1, 25));
    EXPECT_EQ(progress.back(), std::make_pair(25, 25));
}

TEST_F(ExportSQLSynTest, ManyFilesPutTheCreateTextApartAndNumberTheRowFiles)
{
    const auto table = Numbers(25);
    Prepare(&table, 10, true);
    exporter.SaveToFile((folder.path() / "Base.sql").string());
    EXPECT_THAT(Files(), ElementsAre("Base_1.sql", "Base_2_1.sql", "Base_2_2.sql", "Base_2_3.sql"));
    EXPECT_EQ(File("Base_1.sql"), "CREATE TABLE T(N INTEGER);\r\n");
    EXPECT_EQ(File("Base_2_2.sql"), Insert(11, 20));
    EXPECT_EQ(File("Base_2_3.sql"), Insert(21, 25));
}

TEST_F(ExportSQLSynTest, TheFileNumberTakesAsManyDigitsAsTheLastOne)
{
    const auto table = Numbers(12);
    Prepare(&table, 1, true);
    exporter.CreateSQL.clear();
    exporter.SaveToFile((folder.path() / "Base.sql").string());
    const auto files = Files();
    ASSERT_EQ(files.size(), 12u);
    EXPECT_EQ(files.front(), "Base_2_01.sql");
    EXPECT_EQ(files.back(), "Base_2_12.sql");
    EXPECT_EQ(File("Base_2_12.sql"), Insert(12, 12));
}

TEST_F(ExportSQLSynTest, ManyFilesWithoutLimitWriteOneRowFile)
{
    const auto table = Numbers(3);
    Prepare(&table, 0, true);
    exporter.SaveToFile((folder.path() / "Base.sql").string());
    EXPECT_THAT(Files(), ElementsAre("Base_1.sql", "Base_2.sql"));
    EXPECT_EQ(File("Base_2.sql"), Insert(1, 3));
}

TEST_F(ExportSQLSynTest, WithoutRowsOnlyTheCreateTextIsWritten)
{
    const auto table = Numbers(0);
    Prepare(&table, 10, false);
    exporter.SaveToFile((folder.path() / "a.sql").string());
    EXPECT_EQ(File("a.sql"), "CREATE TABLE T(N INTEGER);\r\n");
    exporter.CreateSQL.clear();
    exporter.SetDataSet(nullptr);
    exporter.SaveToFile((folder.path() / "b.sql").string());
    EXPECT_EQ(File("b.sql"), "");
    EXPECT_TRUE(progress.empty());
}

TEST_F(ExportSQLSynTest, ColumnTypesComeFromTheRowsAndCanBeSetByName)
{
    const auto table = TSQLTable::FromJson(
        R"({"fieldCount":3,"values":["N","T","B",null,"1","￰Af8=",2,"x",null],"rowCount":2})");
    exporter.SetDataSet(&table);
    EXPECT_EQ(exporter.GetFieldType("n"), TSQLDBFieldType::ftInt64);
    EXPECT_EQ(exporter.GetFieldType("T"), TSQLDBFieldType::ftUTF8);
    EXPECT_EQ(exporter.GetFieldType("B"), TSQLDBFieldType::ftBlob);
    EXPECT_EQ(exporter.GetFieldType("absent"), TSQLDBFieldType::ftUnknown);
    exporter.SetFieldType("T", TSQLDBFieldType::ftInt64);
    exporter.SetFieldType("absent", TSQLDBFieldType::ftBlob);
    EXPECT_EQ(exporter.GetFieldType("T"), TSQLDBFieldType::ftInt64);
    exporter.SetDataSet(nullptr);
    EXPECT_EQ(exporter.GetFieldType("T"), TSQLDBFieldType::ftUnknown);
}

TEST_F(ExportSQLSynTest, AFileThatCannotBeCreatedIsAnError)
{
    const auto table = Numbers(1);
    Prepare(&table, 0, false);
    EXPECT_THROW(exporter.SaveToFile((folder.path() / "absent" / "a.sql").string()), foundation::Error);
}

} // namespace
} // namespace ardela::data
