/*
 * Fills a memory table, exports it as CSV and checks the exact text produced, then the side
 * effects of a save. Each test starts from the same six empty columns and adds the rows it needs;
 * most checks go through a helper that builds a fresh exporter for each call. The options are
 * handed over by address, so they must stay alive until the save is done. The round trip loads the
 * exported file into a second table, which ties the writer to the reader's rules. The failure test
 * builds its own table, because it needs a column type that the exporter refuses.
 */
#include "data/csv/export_csv.h"

#include "data/connection/qd_memory_table.h"
#include "data/errors/qd_exceptions.h"
#include "foundation/core/date_time.h"
#include "testing/data/dataset_rows.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace ardela::data {
namespace {

using foundation::Bytes;
using foundation::Value;
using ::testing::HasSubstr;

// One text, one number, one Boolean, one date, one blob.
class ExportCsvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_.AddFieldDef("Nom", TFieldType::ftString, 100);
        table_.AddFieldDef("Prenom", TFieldType::ftString, 100);
        table_.AddFieldDef("Age", TFieldType::ftInteger);
        table_.AddFieldDef("Actif", TFieldType::ftBoolean);
        table_.AddFieldDef("Jour", TFieldType::ftDate);
        table_.AddFieldDef("Photo", TFieldType::ftBlob);
        table_.Open();
    }

    // Null options leave the exporter on its defaults, and an empty field list exports every
    // column in table order.
    std::string Save(const TEncodingCSV* options, const std::string& fieldList = {})
    {
        TExportCSV exporter(table_);
        exporter.EncodingCSV = options;
        exporter.FieldList = fieldList;
        return exporter.SaveToString();
    }

    TQDMemoryTable table_;
};

TEST_F(ExportCsvTest, EveryValueIsQuotedAndEveryLineEndsWithCrLf)
{
    EXPECT_EQ(Save(nullptr), "\"Nom\";\"Prenom\";\"Age\";\"Actif\";\"Jour\";\"Photo\"\r\n")
        << "an empty table gives its header alone";

    testing::AddRow(table_, {Value("Dupont"), Value(), Value(std::int64_t{42}), Value(true),
                             Value(foundation::EncodeDate(2024, 3, 5)), Value(Bytes{0x00, 0xAB})});
    // Bytes{} is an empty blob, not a null, so it is written as X'' while the null text beside it
    // gives an empty pair of quotes.
    testing::AddRow(table_, {Value(), Value(), Value(), Value(), Value(), Value(Bytes{})});
    // The list is split on semicolons and its names are trimmed, so " Prenom " is found. A name
    // that no column has, here Inconnu, is dropped without an error.
    EXPECT_EQ(Save(nullptr, "Nom; Prenom ;Inconnu;Photo"),
              "\"Nom\";\"Prenom\";\"Photo\"\r\n\"Dupont\";\"\";\"X'00AB'\"\r\n\"\";\"\";\"X''\"\r\n");

    TEncodingCSV options;
    options.SetBooleanValues(true, "Oui");
    // A column listed twice is written twice. The true value takes the text set in the options,
    // the date is written day first (5 March 2024 gives 05/03/2024), and nulls stay empty rather
    // than reading as false.
    EXPECT_EQ(Save(&options, "Actif;Jour;Actif"),
              "\"Actif\";\"Jour\";\"Actif\"\r\n\"Oui\";\"05/03/2024\";\"Oui\"\r\n"
              "\"\";\"\";\"\"\r\n");
}

TEST_F(ExportCsvTest, TextsEscapeTheirQuotesDelimitersAndLineBreaksAsTheOptionsSay)
{
    struct Case {
        bool encodeSP;
        bool encodeRL;
        std::string written;
    };
    // Quotes are doubled whatever the options say. EncodeSP turns the semicolon into %SP%, and
    // EncodeRL turns a CR LF pair into %RL%. A CR or LF standing alone stays as it is in all four
    // cases, because only the pair counts as a line break to escape.
    const std::vector<Case> cases = {
        {true, true, "\"a\"\"b%SP%c%RL%d\rx\ny\""},
        {false, true, "\"a\"\"b;c%RL%d\rx\ny\""},
        {true, false, "\"a\"\"b%SP%c\r\nd\rx\ny\""},
        {false, false, "\"a\"\"b;c\r\nd\rx\ny\""},
    };
    testing::AddRow(table_, {Value("a\"b;c\r\nd\rx\ny")});
    for (const auto& c : cases) {
        TEncodingCSV options;
        options.EncodeSP = c.encodeSP;
        options.EncodeRL = c.encodeRL;
        EXPECT_EQ(Save(&options, "Nom"), "\"Nom\"\r\n" + c.written + "\r\n") << c.encodeSP << c.encodeRL;
    }
    EXPECT_EQ(Save(nullptr, "Nom"), "\"Nom\"\r\n" + cases[0].written + "\r\n") << "no options: both escapes";
}

// What is written reads back as it was, whatever the text holds.
TEST_F(ExportCsvTest, WhatIsWrittenReadsBackTheSame)
{
    // Each accented letter and ligature here exists in Windows-1252, so the same list can make the
    // trip in both encodings.
    const std::vector<Value> texts = {
        Value("simple"),
        Value("guillemets \"doublés\""),
        Value("a;b;;c"),
        Value("ligne\r\nsuivante"),
        Value("seul\rretour"),
        Value("seul\nsaut"),
        Value(""),
        Value(" espaces "),
        Value("Noël à l'église, œuvre"),
        Value("%SP% écrit tel quel"),
        Value(),
    };
    for (const Value& text : texts) {
        // The last byte, 0x22, is the code of the quote character. Blobs are written as
        // hexadecimal, so it goes out as the digits 22 and cannot close the field early.
        testing::AddRow(table_,
                        {text, Value(), Value(std::int64_t{-7}), Value(false),
                         Value(foundation::EncodeDate(1999, 12, 31)), Value(Bytes{0x01, 0xFF, 0x22})});
    }
    const foundation::TextEncoding encodings[] = {foundation::TextEncoding::Ansi,
                                                  foundation::TextEncoding::Utf8};
    for (const auto encoding : encodings) {
        TEncodingCSV options;
        options.Encoding = encoding;
        ardela::testing::TempFolder folder;
        const std::string file = (folder.path() / "export.csv").string();
        TExportCSV exporter(table_);
        exporter.EncodingCSV = &options;
        exporter.SaveToFile(file);

        TQDMemoryTable again;
        again.CreateTableAs(table_);
        again.Open();
        // The encoding is not passed to the reader, which has to recognise both kinds of file by
        // itself.
        again.LoadFromCSV(file);
        // This one is an ASSERT because the loops below index both tables with the same row
        // numbers; with fewer rows read back, CellAt would go past the end.
        ASSERT_EQ(again.RecordCount(), table_.RecordCount());
        for (int r = 0; r < table_.RecordCount(); ++r) {
            for (int f = 0; f < table_.FieldCount(); ++f) {
                const Value& before = table_.CellAt(r, f);
                const Value& after = again.CellAt(r, f);
                // An empty text is written as a Null is: both read back as the empty text.
                if (before.HoldsNoValue() || (f == 0 && before.ToText().empty())) {
                    EXPECT_TRUE(after.HoldsNoValue() || after.ToText().empty()) << r << "," << f;
                } else if (f == 0 && before.ToText().starts_with("%SP%")) {
                    // The escape is the format's own: a text that holds it reads as the separator.
                    EXPECT_EQ(after.ToText(), "; écrit tel quel");
                } else {
                    EXPECT_EQ(after.ToText(), before.ToText()) << r << "," << f;
                }
            }
        }
    }
}

TEST_F(ExportCsvTest, WindowsAnsiIsTheDefaultAndUtf8AnOption)
{
    testing::AddRow(table_, {Value("Élodie €"), Value("日本")});
    std::ostringstream ansi;
    TExportCSV exporter(table_);
    exporter.FieldList = "Nom;Prenom";
    exporter.SaveToStream(ansi);
    EXPECT_EQ(ansi.str(), "\"Nom\";\"Prenom\"\r\n\"\xC9lodie \x80\";\"??\"\r\n");

    TEncodingCSV options;
    options.Encoding = foundation::TextEncoding::Utf8;
    exporter.EncodingCSV = &options;
    std::ostringstream utf8;
    exporter.SaveToStream(utf8);
    EXPECT_EQ(utf8.str(), "\"Nom\";\"Prenom\"\r\n\"Élodie €\";\"日本\"\r\n") << "no byte-order mark either";
}

TEST_F(ExportCsvTest, TheHeaderTakesCaptionsAndRenamesAndQuotesItsNames)
{
    table_.FieldMarks("Nom").DisplayLabel = "Nom \"usuel\"";
    TEncodingCSV options;
    options.UseDisplayName = true;
    // Prenom has no caption and falls back on its field name. The quotes inside the caption are
    // doubled, as they are in values.
    EXPECT_THAT(Save(&options, "Nom;Prenom"), ::testing::StartsWith("\"Nom \"\"usuel\"\"\";\"Prenom\"\r\n"));
    TExportCSV exporter(table_);
    exporter.FieldList = "Nom;Age";
    // The callback receives the name by reference and changes it in place. No options are set on
    // this exporter, so the field name Nom is what gets the suffix, not the caption given above.
    exporter.OnFieldNameWrite = [](std::string& name) { name += "_x"; };
    EXPECT_EQ(exporter.SaveToString(), "\"Nom_x\";\"Age_x\"\r\n");
}

TEST_F(ExportCsvTest, ProgressCountsTheHeaderAndEveryRowAndTheDatasetKeepsItsRow)
{
    for (int i = 0; i < 3; ++i) {
        testing::AddRow(table_, {Value("n" + std::to_string(i))});
    }
    // Leaves the table on a row other than the first or the last, so that an export which walks
    // the rows without going back would be caught below.
    table_.SetRecNo(2);
    std::vector<std::pair<int, int>> calls;
    TExportCSV exporter(table_);
    exporter.OnProgress = [&](int position, int maximum, const std::string&) {
        calls.emplace_back(position, maximum);
    };
    exporter.SaveToString();
    // With three rows the maximum is 3 + 1 = 4, the header counting as one step. The position runs
    // from 0 to 4, and a closing call repeats the last one.
    const std::vector<std::pair<int, int>> expected = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {4, 4}};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(table_.RecNo(), 2);
}

TEST_F(ExportCsvTest, AFailedSaveLeavesTheFileThatWasThere)
{
    TQDMemoryTable odd;
    odd.AddFieldDef("Nom", TFieldType::ftString, 10);
    odd.AddFieldDef("Curseur", TFieldType::ftCursor);
    odd.Open();
    testing::AddRow(odd, {Value("a"), Value()});
    EXPECT_EQ(TExportCSV(odd).SaveToString(), "\"Nom\";\"Curseur\"\r\n\"a\";\"\"\r\n")
        << "a Null raises nothing";
    // The first row is valid and only this second one raises, so the export fails partway, after
    // there was already something to write.
    testing::AddRow(odd, {Value("b"), Value("x")});

    ardela::testing::TempFolder folder;
    const auto file = folder.Write("ancien.csv", "ancien contenu");
    try {
        TExportCSV(odd).SaveToFile(file.string());
        ADD_FAILURE() << "nothing raised";
    } catch (const EExportCSVException& e) {
        EXPECT_STREQ(e.what(), "Attention champ du type de Curseur (22) non géré dans RecordToCSV");
    }
    EXPECT_EQ(ardela::testing::TempFolder::Read(file), "ancien contenu");
    // The folder must hold the old file and nothing else, so any working file made during the
    // failed save has to be gone by now.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary left";

    try {
        // The folder "absent" does not exist. The failure then comes from the file and not from a
        // value, and is raised as a different exception class.
        TExportCSV(table_).SaveToFile((folder.path() / "absent" / "x.csv").string());
        ADD_FAILURE() << "nothing raised";
    } catch (const EUtil_DB_CommunException& e) {
        EXPECT_THAT(e.what(), HasSubstr("Impossible d'écrire le fichier"));
    }
}

} // namespace
} // namespace ardela::data
