/*
 * Exports one small table to temporary files and compares the results with stored fixtures. Text
 * formats are compared as whole files, while workbooks are opened as zip archives and checked part
 * by part. The last test covers extensions that must be refused.
 */
#include "ui/widgets/grid_export.h"

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/files/zip_archive.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ardela::ui {
namespace {

TGridExportTable People()
{
    TGridExportTable table;
    table.Captions = {"ID", "Nom", "Montant", "DateNaissance"};
    table.Rows.push_back(
        {1, "Dupont; \"Jean\"", foundation::Money::FromCents(1250), foundation::EncodeDate(1980, 3, 15)});
    table.Rows.push_back({2, "<b>&</b>", foundation::Value::Null(), foundation::Value::Null()});
    return table;
}

// Binary mode keeps line endings as written, so the comparison is byte for byte. A file that can't
// be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct FormatCase {
    const char* extension;
    const char* expected; // fixture of tests/fixtures/grid_export
};

// Each text format against its expected file, whatever the case of the extension.
TEST(GridExport, TextFormatsMatchTheirExpectedFiles)
{
    const FormatCase cases[] = {
        {".csv", "people.csv"}, {".Csv", "people.csv"},   {".txt", "people.txt"},
        {".TXT", "people.txt"}, {".html", "people.html"},
    };
    testing::TempFolder folder;
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::filesystem::path file = folder.path() / (std::string("export") + c.extension);
        // On a file system that ignores case, "export.csv" and "export.Csv" are the same file, so
        // the export must replace an existing one.
        ASSERT_TRUE(ExportGridToFile(People(), file.string(), c.extension));
        EXPECT_EQ(ReadFile(file), testing::ReadTestData(std::string("grid_export/") + c.expected));
    }
}

// The workbook holds numbers as numbers, dates as date serials and texts as shared strings;
// ".xls" gets the same workbook.
TEST(GridExport, WorkbooksHoldTypedCells)
{
    testing::TempFolder folder;
    for (const char* extension : {".xlsx", ".XLS"}) {
        SCOPED_TRACE(extension);
        const std::filesystem::path file = folder.path() / (std::string("export") + extension);
        ASSERT_TRUE(ExportGridToFile(People(), file.string(), extension));
        const foundation::TZipReader workbook(file);
        // A text cell in the sheet holds only an index into the shared strings, so both parts are
        // needed to prove the texts right.
        EXPECT_EQ(workbook.Read("xl/worksheets/sheet1.xml"),
                  testing::ReadTestData("grid_export/people_sheet1.xml"));
        EXPECT_EQ(workbook.Read("xl/sharedStrings.xml"),
                  testing::ReadTestData("grid_export/people_sharedStrings.xml"));
    }
}

TEST(GridExport, OtherExtensionsAreRefusedAndWriteNothing)
{
    testing::TempFolder folder;
    // The extension must match as a whole and with its dot: neither ".csv2" nor "csv" counts as
    // ".csv".
    for (const char* extension : {".ods", "", ".csv2", "csv"}) {
        SCOPED_TRACE(extension);
        const std::filesystem::path file = folder.path() / "export.out";
        EXPECT_FALSE(ExportGridToFile(People(), file.string(), extension));
        // Not even an empty file may remain, so the extension has to be judged before the output
        // is opened.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

} // namespace
} // namespace ardela::ui
