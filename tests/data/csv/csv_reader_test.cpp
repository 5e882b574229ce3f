/*
 * Feeds small CSV texts to the importer and compares the resulting table, column names included,
 * with the rows expected. The first two tests go through one helper that writes the bytes to a
 * temporary file, imports it into a table without fields and flattens the table to strings. One
 * case list holds forms that must read; the other holds odd ones that must either fail with a
 * given message or read without raising. The last test needs no file and checks how texts become
 * Boolean values in a declared field.
 */
#include "data/csv/csv_reader.h"

#include "data/connection/qd_memory_table.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The file's bytes loaded into a table whose fields the header makes: its header, then its rows.
Rows LoadFile(const std::string& bytes, char separator = ';')
{
    ardela::testing::TempFolder folder;
    const auto file = folder.Write("lu.csv", bytes);
    TQDMemoryTable table;
    table.Open();
    TQDLoadFromCSV loader(nullptr);
    loader.Import().Separateur = separator;
    loader.ExecuteMem(table, file.string(), true, {}, {}, {});
    // A refused file has to leave this function as an exception, because the second test catches
    // EImportCSV_SQLException around the call.
    loader.RaiseException();
    // Slot 0 is made up front for the column names, so row r of the table lands in rows[r + 1].
    Rows rows(1);
    for (const auto& field : table.FieldDefs()) {
        rows[0].push_back(field.Name);
    }
    for (int r = 0; r < table.RecordCount(); ++r) {
        std::vector<std::string> cells;
        for (int f = 0; f < table.FieldCount(); ++f) {
            cells.push_back(table.CellAt(r, f).ToText());
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

TEST(CsvReaderTest, TheCommonFormsOfCsvFilesReadAsTheirRows)
{
    struct Case {
        const char* what;
        std::string bytes;
        char separator;
        Rows rows;
    };
    // Expected texts are UTF-8 whatever the file holds: the single bytes C9, E9, 80 and 9C must
    // arrive as É, é, € and œ. Repeated column names are compared without case, so "Nom;Nom;nom"
    // gives Nom, Nom_0 and nom_1. A suffix that a given name already uses is skipped: in "a;a;a_0"
    // the second a becomes a_1.
    const std::vector<Case> cases = {
        {"CR LF", "a;b\r\n1;2\r\n", ';', {{"a", "b"}, {"1", "2"}}},
        {"LF alone", "a;b\n1;2\n", ';', {{"a", "b"}, {"1", "2"}}},
        {"a last line without its end", "a;b\r\n1;2", ';', {{"a", "b"}, {"1", "2"}}},
        {"commas", "a,b\r\n\"x,y\",z\r\n", ',', {{"a", "b"}, {"x,y", "z"}}},
        {"separator and line breaks inside quotes",
         "a;b\r\n\"x;y\";\"l1\r\nl2\nl3\"\r\n",
         ';',
         {{"a", "b"}, {"x;y", "l1\r\nl2\nl3"}}},
        {"doubled quotes", "a\r\n\"il dit \"\"oui\"\"\"\r\n", ';', {{"a"}, {"il dit \"oui\""}}},
        {"empty fields and an empty last field",
         "a;b;c\r\n;;\r\n\"\";x;\r\n",
         ';',
         {{"a", "b", "c"}, {"", "", ""}, {"", "x", ""}}},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBFnom\r\nÉté\r\n", ';', {{"nom"}, {"Été"}}},
        {"UTF-8 without mark", "nom\r\nÉté € œ\r\n", ';', {{"nom"}, {"Été € œ"}}},
        {"Windows-1252", "nom\r\n\xC9t\xE9 \x80 \x9C\r\n", ';', {{"nom"}, {"Été € œ"}}},
        {"the escapes of the writer",
         "\"a\";\"b\"\r\n\"x%SP%y\";\"l1%RL%l2\"\r\n",
         ';',
         {{"a", "b"}, {"x;y", "l1\r\nl2"}}},
        {"blank lines between records", "a\r\n\r\n1\r\n\r\n\r\n2\r\n", ';', {{"a"}, {"1"}, {"2"}}},
        {"a repeated column name",
         "Nom;Nom;nom\r\n1;2;3\r\n",
         ';',
         {{"Nom", "Nom_0", "nom_1"}, {"1", "2", "3"}}},
        {"a repeated name that meets a given one",
         "a;a;a_0\r\n1;2;3\r\n",
         ';',
         {{"a", "a_1", "a_0"}, {"1", "2", "3"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadFile(c.bytes, c.separator), c.rows) << c.what;
    }
}

TEST(CsvReaderTest, HostileFilesFailWithTheirLineOrReadWhole)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string message; // empty: reads
    };
    const std::string huge(3'000'000, 'z');
    const std::vector<Case> cases = {
        {"an unclosed quote", "a;b\r\n\"x;y\r\n1;2\r\n", "Guillemet non fermé à la ligne 2"},
        {"a row too long", "a;b\r\n1;2;3\r\n", "Ligne 2 : 3 valeurs au lieu de 2"},
        {"a row too short", "a;b\r\n1;2\r\n1\r\n", "Ligne 3 : 1 valeurs au lieu de 2"},
        {"a nameless column", "a;\r\n1;2\r\n", "Ligne 1 : colonne 2 sans nom"},
        {"a NUL byte", std::string("a\r\nx\0y\r\n", 8), ""},
        {"a huge field", "a\r\n\"" + huge + "\"\r\n", ""},
        {"a lone quote inside a value", "a\r\nx\"y\r\n", ""},
        {"a stray CR", "a;b\r1;2\r", ""},
    };
    for (const auto& c : cases) {
        if (c.message.empty()) {
            EXPECT_NO_THROW(LoadFile(c.bytes)) << c.what;
            continue;
        }
        try {
            LoadFile(c.bytes);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.what;
        } catch (const EImportCSV_SQLException& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message)) << c.what;
        }
    }
    // For these two, reading without an exception is not enough: every character must arrive, and
    // a lone CR must have ended the header line.
    EXPECT_EQ(LoadFile("a\r\n\"" + huge + "\"\r\n").at(1).at(0).size(), huge.size());
    EXPECT_EQ(LoadFile("a;b\r1;2\r").at(1), (std::vector<std::string>{"1", "2"}));
}

TEST(CsvReaderTest, BooleansReadTheFrenchAndEnglishForms)
{
    TQDMemoryTable table;
    table.AddFieldDef("Actif", TFieldType::ftBoolean);
    table.Open();
    // The last record is an empty pair of quotes and must give a null, not false. A blank line
    // could not stand for it if it were skipped as in the file cases above.
    table.LoadFromString("Actif\r\nOui\r\nvrai\r\nYes\r\n1\r\nTrue\r\nNon\r\n0\r\nFaux\r\n\"\"\r\n");
    std::vector<std::string> values;
    for (int r = 0; r < table.RecordCount(); ++r) {
        values.push_back(table.CellAt(r, 0).HoldsNoValue() ? "null" : table.CellAt(r, 0).ToText());
    }
    EXPECT_EQ(values, (std::vector<std::string>{"true", "true", "true", "true", "true", "false", "false",
                                                "false", "null"}));
}

} // namespace
} // namespace ardela::data
