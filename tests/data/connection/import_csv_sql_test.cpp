#include "data/connection/import_csv_sql.h"

#include "data/connection/qd_memory_table.h"
#include "data/errors/qd_exceptions.h"
#include "testing/data/dataset_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using foundation::Bytes;
using foundation::Value;
using ::testing::HasSubstr;

// Two texts and a blob, as a CSV file fills them.
class ImportCsvTest : public ::testing::Test {
protected:
    static void AddFields(TQDMemoryTable& table)
    {
        table.AddFieldDef("Nom", TFieldType::ftString, 100);
        table.AddFieldDef("Lieu", TFieldType::ftString, 100);
        table.AddFieldDef("Photo", TFieldType::ftBlob);
        table.Open();
    }
    // Each row as its cells, Null shown as "<null>" and bytes as X'count'.
    static std::vector<std::vector<std::string>> Rows(const TQDMemoryTable& table)
    {
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < table.RecordCount(); ++r) {
            std::vector<std::string> cells;
            for (int f = 0; f < table.FieldCount(); ++f) {
                const Value& cell = table.CellAt(r, f);
                if (cell.HoldsNoValue()) {
                    cells.emplace_back("<null>");
                } else if (const auto* bytes = cell.Get<Bytes>()) {
                    cells.push_back("X'" + std::to_string(bytes->size()) + "'");
                } else {
                    cells.push_back(cell.ToText());
                }
            }
            rows.push_back(std::move(cells));
        }
        return rows;
    }
};

TEST_F(ImportCsvTest, EveryRecordAndEveryCharacterIsKept)
{
    struct Case {
        std::string csv;
        std::vector<std::vector<std::string>> rows;
    };
    const std::vector<Case> cases = {
        // Quotes inside unquoted values are characters: two rows, not one merged row.
        {"Nom;Lieu\r\n1;x\"y\r\n2;z\"w\r\n", {{"1", "x\"y", "<null>"}, {"2", "z\"w", "<null>"}}},
        {"\"Lieu\"\r\n37°36'37.8\"N\r\n", {{"<null>", "37°36'37.8\"N", "<null>"}}},
        {"\"Lieu\"\r\n\"a\"b\"\"\r\n", {{"<null>", "ab\"\"", "<null>"}}},
        // An empty quoted value is a record; a blank line is none.
        {"\"Nom\"\r\n\"\"\r\n\r\n\"b\"\r\n", {{"", "<null>", "<null>"}, {"b", "<null>", "<null>"}}},
        {"\"Photo\"\r\n\"X'00FF'\"\r\n\"X''\"\r\n\"\"\r\n",
         {{"<null>", "<null>", "X'2'"}, {"<null>", "<null>", "X'0'"}, {"<null>", "<null>", "<null>"}}},
    };
    for (const auto& c : cases) {
        TQDMemoryTable table;
        AddFields(table);
        table.LoadFromString(c.csv);
        EXPECT_EQ(Rows(table), c.rows) << c.csv;
    }
}

TEST_F(ImportCsvTest, AColumnTwiceOrABlobOutOfItsFormIsAnError)
{
    struct Case {
        std::string csv;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"\"Nom\";\"Lieu\";\"Nom\"\r\n\"a\";\"b\";\"c\"\r\n", "Ligne 1 : colonne Nom en double"},
        // The same field by its name in another case.
        {"\"Lieu\";\"LIEU\"\r\n\"a\";\"b\"\r\n", "Ligne 1 : colonne LIEU en double"},
        {"\"Nom\";\"Photo\"\r\n\"a\";\"X'00'\"\r\n\"b\";\"pas hexa\"\r\n", "Ligne 3, champ Photo"},
        {"\"Photo\"\r\n\"X'0G'\"\r\n", "Ligne 2, champ Photo : Hexadécimal incorrect"},
        {"\"Photo\"\r\n\"X'ABC'\"\r\n", "Ligne 2, champ Photo : Hexadécimal incorrect"},
        {"\"Photo\"\r\n\"X'\"\r\n", "Ligne 2, champ Photo"},
    };
    for (const auto& c : cases) {
        TQDMemoryTable table;
        AddFields(table);
        try {
            table.LoadFromString(c.csv);
            ADD_FAILURE() << c.csv;
        } catch (const EImportCSV_SQLException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.csv;
        }
    }
}

TEST_F(ImportCsvTest, AColumnWithoutNameIsAnErrorWhenTheHeaderMakesTheFields)
{
    for (const std::string csv : {"\"Nom\";\"\"\r\n\"a\";\"b\"\r\n", "\"\"\r\nA\"\"@A\r\n"}) {
        TQDMemoryTable table;
        table.Open();
        TQDLoadFromCSV loader(nullptr);
        loader.ExecuteTexte(table, csv, true, {}, {}, {});
        try {
            loader.RaiseException();
            ADD_FAILURE() << csv;
        } catch (const EImportCSV_SQLException& e) {
            EXPECT_THAT(e.what(), HasSubstr("sans nom")) << csv;
        }
    }
}

TEST_F(ImportCsvTest, AMomentThatNoDateCanShowIsRefusedWhenLoaded)
{
    TQDMemoryTable table;
    table.AddFieldDef("Jour", TFieldType::ftDate);
    table.Open();
    try {
        table.LoadFromString("\"Jour\"\r\n\"01/02/2024\"\r\n\"9999999999\"\r\n");
        ADD_FAILURE() << "nothing raised";
    } catch (const EImportCSV_SQLException& e) {
        EXPECT_THAT(e.what(), HasSubstr("Ligne 3, champ Jour")) << e.what();
    }
}

TEST_F(ImportCsvTest, ABlobHoldingATextIsSavedAsItsBytes)
{
    TQDMemoryTable table;
    AddFields(table);
    testing::AddRow(table, {"a", Value::Null(), "ab\""});
    const std::string csv = table.SaveToString();
    EXPECT_EQ(csv, "\"Nom\";\"Lieu\";\"Photo\"\r\n\"a\";\"\";\"X'616222'\"\r\n");
    TQDMemoryTable copy;
    AddFields(copy);
    copy.LoadFromString(csv);
    ASSERT_EQ(copy.RecordCount(), 1);
    EXPECT_EQ(copy.CellAt(0, 2), Value(Bytes{'a', 'b', '"'}));
}

// Code is unique, and so is the pair Nom, Lieu; the table already holds the row A, Rose, Paris.
class DuplicateIndexTest : public ImportCsvTest {
protected:
    void SetUp() override { Fresh(); }
    void Fresh()
    {
        table_ = std::make_unique<TQDMemoryTable>();
        table_->AddFieldDef("Code", TFieldType::ftString, 10);
        table_->AddFieldDef("Nom", TFieldType::ftString, 100);
        table_->AddFieldDef("Lieu", TFieldType::ftString, 100);
        table_->AddIndex("Code", "Code", true);
        table_->AddIndex("NomLieu", "Nom", true);
        table_->AddIndex("NomLieu", "Lieu", false); // the second part of the pair
        table_->AddIndex("Lieu", "Lieu", false);
        table_->Open();
        testing::AddRow(*table_, {"A", "Rose", "Paris"});
    }
    std::vector<std::string> Codes() const
    {
        std::vector<std::string> codes;
        for (const auto& row : Rows(*table_)) {
            codes.push_back(row[0]);
        }
        return codes;
    }

    std::unique_ptr<TQDMemoryTable> table_;
};

TEST_F(DuplicateIndexTest, RowsThatAUniqueIndexRefusesAreSkippedOnlyWhenAsked)
{
    struct Case {
        std::string csv;
        std::vector<std::string> skipped; // the codes kept with the option
        std::string refused;              // the error without it, empty when none
    };
    const std::string header = "\"Code\";\"Nom\";\"Lieu\"\r\n";
    const std::vector<Case> cases = {
        // A key of the table, then one of the file itself.
        {"\"A\";\"Autre\";\"Lyon\"\r\n\"B\";\"Iris\";\"Paris\"\r\n\"B\";\"Lys\";\"Nice\"\r\n",
         {"A", "B"},
         "Ligne 2 : Clé en double dans l'index Code"},
        // The pair of two fields; either field alone repeats freely, the plain index never refuses.
        {"\"C\";\"Rose\";\"Lyon\"\r\n\"D\";\"Iris\";\"Paris\"\r\n\"E\";\"Rose\";\"Paris\"\r\n",
         {"A", "C", "D"},
         "Ligne 4 : Clé en double dans l'index NomLieu"},
        // Letter case counts; an empty code is a key; Null keys never collide.
        {"\"a\";\"x\";\"y\"\r\n\"\";\"x\";\"z\"\r\n\"\";\"x\";\"w\"\r\n",
         {"A", "a", ""},
         "Ligne 4 : Clé en double dans l'index Code"},
        {"\"Nom\";\"Lieu\"\r\n\"n\";\"l\"\r\n\"n\";\"m\"\r\n", {"A", "<null>", "<null>"}, ""},
    };
    for (const auto& c : cases) {
        const std::string csv = c.csv.starts_with("\"Nom\"") ? c.csv : header + c.csv;
        Fresh();
        table_->LoadFromString(csv, true);
        EXPECT_EQ(Codes(), c.skipped) << csv;

        Fresh();
        if (c.refused.empty()) {
            table_->LoadFromString(csv);
            EXPECT_EQ(Codes(), c.skipped) << csv;
            continue;
        }
        try {
            table_->LoadFromString(csv);
            ADD_FAILURE() << csv;
        } catch (const EImportCSV_SQLException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.refused)) << csv;
        }
        EXPECT_EQ(Codes(), std::vector<std::string>{"A"}) << "a failed load leaves the table as it was";
    }
}

TEST_F(DuplicateIndexTest, PostingChecksTheUniqueIndexesAfterAnyChangeOfTheRows)
{
    testing::AddRow(*table_, {"B", "Iris", "Nice"});
    EXPECT_THROW(testing::AddRow(*table_, {"B", "Lys", "Lyon"}), EQDDuplicateKey);
    table_->Cancel();
    // Editing a row keeps its own key; taking another row's key is refused.
    table_->First();
    table_->Edit();
    table_->SetFieldValue("Lieu", Value("Paris"));
    table_->Post();
    table_->Edit();
    table_->SetFieldValue("Code", Value("B"));
    EXPECT_THROW(table_->Post(), EQDDuplicateKey);
    table_->Cancel();
    // The key of a deleted row is free again, and so is the old key of an edited one.
    table_->Last();
    table_->Delete();
    testing::AddRow(*table_, {"B", "Lys", "Lyon"});
    table_->First();
    table_->Edit();
    table_->SetFieldValue("Code", Value("Z"));
    table_->Post();
    testing::AddRow(*table_, {"A", "Lys", "Nice"});
    EXPECT_EQ(Codes(), (std::vector<std::string>{"Z", "B", "A"}));

    // A copy of the structure takes the indexes along; another structure drops them.
    TQDMemoryTable copy;
    copy.LoadFromDataSet(*table_);
    EXPECT_EQ(copy.IndexDefs().size(), 3u);
    EXPECT_THROW(testing::AddRow(copy, {"B", "Autre", "Ailleurs"}), EQDDuplicateKey);
    copy.Cancel();
    TQDMemoryTable plain;
    plain.AddFieldDef("Code", TFieldType::ftString, 10);
    plain.Open();
    testing::AddRow(plain, {"X"});
    copy.CreateTableAs(plain);
    EXPECT_TRUE(copy.IndexDefs().empty());
    copy.Open();
    testing::AddRow(copy, {"X"});
    testing::AddRow(copy, {"X"});
    EXPECT_EQ(copy.RecordCount(), 2);
}

} // namespace
} // namespace ardela::data
