/*
 * Tests the in-memory dataset without any database: sorting, nested updates, searching, JSON and
 * CSV text, copies between tables, and what is left after a load fails. Tests define fields, open
 * a table, append rows through AddRow, then read back cells, a column or the whole table as text.
 * One fixture holds four persons, the other holds rows with a column for each kind of value that
 * must survive a CSV round trip. GoogleTest builds a new fixture object for each test, so rows
 * changed in one test are not seen by another. The text from SaveToString also serves as a
 * snapshot, compared before and after a failing load.
 */
#include "data/connection/qd_memory_table.h"

#include "data/errors/qd_exceptions.h"
#include "testing/data/dataset_rows.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace ardela::data {
namespace {

using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::EncodeTime;
using foundation::Money;
using foundation::Value;
using testing::AddRow;
using testing::Column;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Persons with a text, a name, an integer and a date.
class MemoryTableTest : public ::testing::Test {
protected:
    MemoryTableTest()
    {
        table_.AddFieldDef("ID", TFieldType::ftLargeint);
        table_.AddFieldDef("Nom", TFieldType::ftString, 50);
        table_.AddFieldDef("Prenom", TFieldType::ftString, 50);
        table_.AddFieldDef("DateNaissance", TFieldType::ftDate);
        table_.Open();
        // The rows serve sorting and searching: Dupont and dupont differ only in case, Anne occurs
        // twice, and row 2 has a null birth date.
        AddRow(table_, {1, "Rose", "Anne", EncodeDate(1980, 5, 17)});
        AddRow(table_, {2, "Dupont", "Paul", Value::Null()});
        AddRow(table_, {3, "dupont", "Zoé", EncodeDate(2001, 1, 2)});
        AddRow(table_, {4, "Dupont", "Anne", EncodeDate(1999, 12, 31)});
    }

    TQDMemoryTable table_;
};

// Checks a sort clause by its effect on the rows as well as by its text, since a clause could be
// stored correctly and still be parsed wrongly.
TEST_F(MemoryTableTest, OrderClauseBecomesSortFields)
{
    struct Case {
        std::string clause;
        std::vector<std::string> ids;
    };
    // With "Nom, Prenom desc", rows 2, 3 and 4 tie on Nom because case is ignored, then Prenom
    // runs Zoé, Paul, Anne, giving 3, 2, 4 before Rose. A case-sensitive sort would put dupont
    // last. In the DateNaissance case the null date ranks below every real date, so row 2 comes
    // last in descending order. An empty clause keeps the order of insertion.
    const std::vector<Case> cases = {
        {"Nom, Prenom desc", {"3", "2", "4", "1"}},
        {"Nom,,Prenom DESC", {"3", "2", "4", "1"}}, // the empty part is skipped
        {"  Prenom  ,Nom", {"4", "1", "2", "3"}},
        {"DateNaissance DESC", {"3", "4", "1", "2"}},
        {"", {"1", "2", "3", "4"}},
    };
    for (const auto& c : cases) {
        table_.SetOrderClause(c.clause);
        // The clause is read back exactly as given, with its spaces and empty parts, although the
        // sort itself skips them.
        EXPECT_EQ(table_.GetOrderClause(), c.clause);
        EXPECT_THAT(Column(table_, "ID"), ElementsAreArray(c.ids)) << c.clause;
    }
    // SortOn takes another notation, with semicolons between fields and :D for descending. It ends
    // up in the same comma-separated form that a clause uses.
    table_.SortOn("Nom;Prenom:D");
    EXPECT_EQ(table_.IndexFieldNames(), "Nom,Prenom DESC");
}

TEST_F(MemoryTableTest, UpdateCounterNests)
{
    // An EndUpdate without a BeginUpdate must not push the counter below zero. From -1, the two
    // begins and one end that follow would leave it at 0, and the controls would be enabled too
    // early.
    table_.EndUpdate();
    EXPECT_FALSE(table_.IsOnUpdate());
    table_.BeginUpdate();
    table_.BeginUpdate();
    table_.EndUpdate();
    // Two begins and one end leave one level open, so the controls stay disabled until the outer
    // EndUpdate.
    EXPECT_TRUE(table_.ControlsDisabled());
    table_.EndUpdate();
    EXPECT_FALSE(table_.ControlsDisabled());
}

TEST_F(MemoryTableTest, JsonHasStringMembersAndIsoDates)
{
    TQDMemoryTable times;
    times.AddFieldDef("Nom", TFieldType::ftString, 20);
    times.AddFieldDef("Quand", TFieldType::ftDateTime);
    times.AddFieldDef("Montant", TFieldType::ftCurrency);
    times.Open();
    // An open table without rows gives an empty array, not an empty text.
    EXPECT_EQ(times.ToJSONManual(), "[]");
    AddRow(times, {"jour", EncodeDate(2024, 2, 29), Money::FromCents(1250)});
    AddRow(times, {"zéro \"cité\"", 0.0, Value::Null()});
    AddRow(times, {"heure", EncodeTime(10, 30, 5, 0), Value::Null()});
    AddRow(times, {"les deux", EncodeDateTime(2024, 2, 29, 8, 0, 0, 0), Value::Null()});
    // Every member is a JSON string, even for amounts and nulls. 1250 cents become "12,5", with a
    // decimal comma and no trailing zero. A date without a time has no T part, a time without a
    // day begins with T, and a date-time of 0.0 is written empty, just as a null would be.
    EXPECT_EQ(times.ToJSONManual(),
              "[{\"Nom\":\"jour\",\"Quand\":\"2024-02-29\",\"Montant\":\"12,5\"},"
              "{\"Nom\":\"zéro \\\"cité\\\"\",\"Quand\":\"\",\"Montant\":\"\"},"
              "{\"Nom\":\"heure\",\"Quand\":\"T10:30:05\",\"Montant\":\"\"},"
              "{\"Nom\":\"les deux\",\"Quand\":\"2024-02-29T08:00:00\",\"Montant\":\"\"}]");
    EXPECT_EQ(times.RecNo(), 4); // left on the last row
    // This variant wraps the same array in an object that carries the given table name.
    EXPECT_THAT(times.ToTzJsonManual("Agenda"), HasSubstr("{\"NomTable\":\"Agenda\",\"Valeur\":[{"));
}

TEST_F(MemoryTableTest, AllerAIgnoresCase)
{
    // AllerA moves the dataset to the row it finds, so the current row's ID tells which one
    // matched.
    EXPECT_TRUE(table_.AllerA("Nom", "rose"));
    EXPECT_EQ(table_.FieldValue("ID"), Value(1));
    EXPECT_TRUE(table_.AllerA("Prenom", "zoé"));
    EXPECT_EQ(table_.FieldValue("ID"), Value(3));
    // A search that finds nothing returns false and leaves the dataset on the row where it was,
    // here the one with ID 3.
    EXPECT_FALSE(table_.AllerA("Nom", "Inconnu"));
    EXPECT_EQ(table_.FieldValue("ID"), Value(3));
}

TEST_F(MemoryTableTest, CopiesTakeStructureAndRowsOrFailWhole)
{
    TQDMemoryTable copy;
    // The copy has no fields of its own, so LoadFromDataSet must bring over the structure as well
    // as the rows. LoadDataFromDataSet, used further down, fills fields that the target already
    // has.
    copy.LoadFromDataSet(table_);
    EXPECT_EQ(copy.SaveToString(), table_.SaveToString());

    // Names that do not convert into the target's types: nothing is copied.
    TQDMemoryTable typed;
    typed.AddFieldDef("Nom", TFieldType::ftInteger);
    typed.Open();
    // This row shows that a failed copy does not cost the target its earlier content.
    AddRow(typed, {99});
    EXPECT_THROW(typed.LoadDataFromDataSet(table_), foundation::EConvertError);
    EXPECT_THAT(Column(typed, "Nom"), ElementsAre("99"));
}

// Both cases fail in the middle of a fill, while the target's controls may be disabled. If the
// matching EndUpdate were skipped when the exception passes, anything bound to the table would
// stay frozen.
TEST(MemoryTableFill, AFailedFillLeavesTheControlsEnabled)
{
    struct Case {
        const char* name;
        std::function<void(TQDMemoryTable& target)> fill;
    };
    const Case cases[] = {
        {"a copy whose source fails to give its rows",
         [](TQDMemoryTable& target) {
             TQDMemoryTable source;
             source.AddFieldDef("ID", TFieldType::ftLargeint);
             source.Open();
             AddRow(source, {1});
             source.OnFilterRecord = [](TQDCustomDataSet&, bool&) {
                 throw foundation::Error("filtre en panne");
             };
             source.BeginUpdate(); // the filter runs when the copy counts the rows
             // The filter is switched on inside the update so that its handler does not throw
             // here, before the copy has started.
             source.SetFiltered(true);
             target.LoadFromDataSet(source);
         }},
        {"a CSV text whose refused row cannot be cancelled",
         [](TQDMemoryTable& target) {
             target.AddFieldDef("ID", TFieldType::ftLargeint);
             // Two errors meet here: "douze" does not convert to an integer, and the cancel that
             // should drop the half-filled row throws too. The controls must be released even when
             // the cleanup itself fails.
             target.BeforeCancel = [](TQDCustomDataSet&) { throw foundation::Error("annulation refusée"); };
             target.LoadFromString("\"ID\"\r\n\"douze\"\r\n");
         }},
    };
    for (const Case& c : cases) {
        TQDMemoryTable target;
        EXPECT_ANY_THROW(c.fill(target)) << c.name;
        EXPECT_FALSE(target.ControlsDisabled()) << c.name;
    }
}

TEST_F(MemoryTableTest, SmallFacts)
{
    // A memory table refuses a row condition on SaveToString and has no linked fields. It raises
    // in these cases rather than ignoring the request.
    EXPECT_THROW(table_.SaveToString("Nom = 'Rose'"), EUtil_DB_CommunException);
    EXPECT_THROW(table_.GetLinkedFields(), foundation::Error);
    EXPECT_THROW(table_.SetLinkedFields("ID"), foundation::Error);
    EXPECT_EQ(table_.GetFilterSQLType(), TFilterSQLType::ftkbmMemTable);
    // The flag is declared outside the inner block because the handler writes to it while the
    // table is being destroyed at the end of that block.
    bool destroyed = false;
    {
        TQDMemoryTable scratch;
        scratch.OnBeforeDestroy = [&](TQDCustomDataSet&) { destroyed = true; };
    }
    EXPECT_TRUE(destroyed);
}

TEST_F(MemoryTableTest, CsvTextIsTheSystemsFormat)
{
    table_.SetOrderClause("ID");
    // After sorting, First puts the dataset on ID 1, so the edit below changes Rose and no other
    // row.
    table_.First();
    table_.Edit();
    table_.SetFieldValue("Nom", "d'Arc; \"la Pucelle\"");
    table_.Post();
    std::string header;
    // The handler changes the name written in the header line only; the values below are still
    // taken from DateNaissance.
    table_.OnFieldNameWrite = [](std::string& name) {
        if (name == "DateNaissance") {
            name = "Né le";
        }
    };
    // Every value is quoted, nulls included, and every line ends with CR LF, the last one too. A
    // semicolon inside a text becomes %SP% and a quote is doubled, so d'Arc; "la Pucelle" stays
    // one value. Dates are written day first.
    EXPECT_EQ(table_.SaveToString(), "\"ID\";\"Nom\";\"Prenom\";\"Né le\"\r\n"
                                     "\"1\";\"d'Arc%SP% \"\"la Pucelle\"\"\";\"Anne\";\"17/05/1980\"\r\n"
                                     "\"2\";\"Dupont\";\"Paul\";\"\"\r\n"
                                     "\"3\";\"dupont\";\"Zoé\";\"02/01/2001\"\r\n"
                                     "\"4\";\"Dupont\";\"Anne\";\"31/12/1999\"\r\n");
}

// Every kind of value, with separators, quotes and line breaks inside texts.
class CsvRoundTripTest : public ::testing::Test {
protected:
    CsvRoundTripTest()
    {
        source_.AddFieldDef("ID", TFieldType::ftLargeint);
        source_.AddFieldDef("Texte", TFieldType::ftString, 200);
        source_.AddFieldDef("Montant", TFieldType::ftCurrency);
        source_.AddFieldDef("Taux", TFieldType::ftFloat);
        source_.AddFieldDef("Jour", TFieldType::ftDate);
        source_.AddFieldDef("Moment", TFieldType::ftDateTime);
        source_.AddFieldDef("Actif", TFieldType::ftBoolean);
        source_.AddFieldDef("Photo", TFieldType::ftBlob);
        source_.Open();
        const Value null = Value::Null();
        // The blob holds a zero byte, 0xFF and 0x22, the code of the double quote, which would
        // break the CSV if written raw.
        AddRow(source_, {1, "simple", Money::FromCents(-123456), 0.5, EncodeDate(2024, 1, 31),
                         EncodeDateTime(2024, 1, 31, 23, 59, 58, 0), true, foundation::Bytes{0, 0xFF, 0x22}});
        // A zero amount and a false stand beside nulls, so that a zero coming back as null, or the
        // reverse, is noticed.
        AddRow(source_, {2, "a;b;;c", Money::FromUnits(0), -1.25, null, null, false, null});
        // The text contains CR LF, a lone line feed and quotes that are already doubled, so the
        // reader cannot cut the file into rows at each line break.
        AddRow(source_, {3, "dit \"oui\"\r\nsur deux lignes\net \"\"", null, null, null, null, null, null});
        AddRow(source_, {0, "", null, null, null, null, null, foundation::Bytes{}});
        AddRow(source_, {null, "é€œ", null, null, null, null, null, null});
    }
    void ExpectSameRows(TQDMemoryTable& copy)
    {
        // The assertion leaves this helper at once when the counts differ, which keeps CellAt
        // below from asking for rows that the copy does not have.
        ASSERT_EQ(copy.RecordCount(), source_.RecordCount());
        for (int r = 0; r < source_.RecordCount(); ++r) {
            for (int f = 0; f < source_.FieldCount(); ++f) {
                const Value& want = source_.CellAt(r, f);
                const Value& got = copy.CellAt(r, f);
                // An empty text and an empty blob come back empty.
                const bool emptyBlob =
                    want.Get<foundation::Bytes>() && want.Get<foundation::Bytes>()->empty();
                if (emptyBlob) {
                    EXPECT_TRUE(got.HoldsNoValue() || got == want) << r << "," << f;
                } else {
                    // The kind is compared along with the value, so a number that came back as
                    // text fails even if the two would compare equal.
                    EXPECT_TRUE(got.Kind() == want.Kind() && got == want)
                        << "row " << r << " field " << source_.FieldDefs()[f].Name << ": " << got.ToText()
                        << " instead of " << want.ToText();
                }
            }
        }
    }

    TQDMemoryTable source_;
    ardela::testing::TempFolder folder_;
};

TEST_F(CsvRoundTripTest, TextAndFileGiveBackTheRows)
{
    TQDMemoryTable fromText;
    // CSV carries no types. The target therefore needs the source's structure first, so that each
    // text can be converted back into its column's type.
    fromText.CreateTableAs(source_);
    fromText.LoadFromString(source_.SaveToString());
    ExpectSameRows(fromText);

    const std::string file = (folder_.path() / "personnes.csv").string();
    source_.SaveToCSV(file, nullptr);
    // Opened in binary mode so that line ends reach the comparison untouched on every platform.
    std::ifstream in(file, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), source_.SaveToString());
    TQDMemoryTable fromFile;
    fromFile.CreateTableAs(source_);
    fromFile.LoadFromCSV(file);
    ExpectSameRows(fromFile);
}

TEST_F(CsvRoundTripTest, HeaderMapsByNameThenByEncodedNameAndMayCreateFields)
{
    TQDMemoryTable target;
    target.AddFieldDef("date_de_creation", TFieldType::ftDate);
    target.AddFieldDef("nom", TFieldType::ftString, 20);
    // "Nom" finds nom because case is ignored. "Date de création" finds date_de_creation once its
    // accent is dropped and its spaces become underscores. "Ignorée" matches nothing and its
    // values are dropped. The last line ends with a lone line feed, which is accepted as well.
    target.LoadFromString("\"Nom\";\"Date de création\";\"Ignorée\"\r\n\"Rose\";\"02/03/2024\";\"x\"\n");
    EXPECT_EQ(target.FieldCount(), 2);
    EXPECT_THAT(Column(target, "nom"), ElementsAre("Rose"));
    EXPECT_EQ(target.CellAt(0, 0), Value(EncodeDate(2024, 3, 2)));

    TQDMemoryTable automatic;
    const std::string file = (folder_.path() / "auto.csv").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is loaded.
    std::ofstream(file, std::ios::binary) << "\"Ville\";\"CP\"\r\n\"Lyon\";\"69001\"\r\n";
    // With true, columns that match no field are created. This table starts with none, so both
    // come from the header.
    automatic.LoadFromCSV(file, true);
    EXPECT_THAT(Column(automatic, "CP"), ElementsAre("69001"));

    TQDMemoryTable dated;
    dated.AddFieldDef("Jour", TFieldType::ftDate);
    std::ofstream(file, std::ios::binary) << "\"Jour\"\r\n\"2024.03.02\"\r\n";
    // The last argument gives the date pattern of the file, in place of the day-first form used
    // elsewhere.
    dated.LoadFromCSV(file, false, "yyyy.mm.dd");
    EXPECT_EQ(dated.CellAt(0, 0), Value(EncodeDate(2024, 3, 2)));
}

TEST_F(CsvRoundTripTest, AFailedLoadLeavesTheTableAsItWas)
{
    const std::string before = source_.SaveToString();
    const int fields = source_.FieldCount();
    struct Case {
        std::string csv;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"\"ID\";\"Taux\"\r\n\"10\";\"1,5\"\r\n\"11\";\"beaucoup\"\r\n", "Ligne 3, champ Taux"},
        {"\"ID\";\"Nouveau\"\r\n\"10\";\"x\"\r\n\"11\"\r\n", "Ligne 3 : 1 valeurs au lieu de 2"},
        {"\"ID\"\r\n\"10\"\r\n\"11\r\n", "Guillemet non fermé à la ligne 3"},
    };
    for (const auto& c : cases) {
        const std::string file = (folder_.path() / "faux.csv").string();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.csv;
        try {
            source_.LoadFromCSV(file, true);
            // ADD_FAILURE records the failure and goes on, so the checks below still run for this
            // case and the next ones.
            ADD_FAILURE() << c.csv;
        } catch (const EImportCSV_SQLException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
        EXPECT_EQ(source_.FieldCount(), fields);
        EXPECT_EQ(source_.SaveToString(), before);
        // The state must be back to browsing, with no half-filled row left open for editing.
        EXPECT_EQ(source_.State(), TDataSetState::dsBrowse);
    }
    try {
        source_.LoadFromString("\"ID\"\r\n\"douze\"\r\n");
        FAIL();
    } catch (const EImportCSV_SQLException& e) {
        // A text has no file name, so the message describes the source in words and then gives the
        // line and the field in parentheses.
        EXPECT_THAT(e.what(), HasSubstr("En chargeant : Depuis un texte interne (Ligne 2, champ ID"));
        EXPECT_EQ(std::string(e.what()).back(), ')');
    }
    const std::string missing = (folder_.path() / "absent.csv").string();
    try {
        source_.LoadFromCSV(missing);
        FAIL();
    } catch (const EImportCSV_SQLException& e) {
        EXPECT_EQ(std::string(e.what()), "Le fichier " + missing + " n'existe pas.");
    }
    EXPECT_EQ(source_.SaveToString(), before);
}

TEST_F(CsvRoundTripTest, EventsSeeEachValueAndEachRow)
{
    TQDMemoryTable target;
    target.CreateTableAs(source_);
    std::vector<std::string> seen;
    // The value is passed by reference, so whatever the handler leaves in it is what the row
    // receives.
    target.OnFieldValue = [&](TQDCustomDataSet&, const std::string&, const std::string& field, TFieldType,
                              Value& value) {
        if (field == "Texte") {
            value = Value("<" + value.ToText() + ">");
        }
    };
    target.OnBeforePostData = [&](TQDCustomDataSet& dataSet) {
        seen.push_back(dataSet.FieldValue("ID").ToText());
    };
    target.LoadFromString(source_.SaveToString());
    // The row event comes once for each row, after its fields are filled and in the order of the
    // text. The last entry is empty because that row's ID is null.
    EXPECT_THAT(seen, ElementsAre("1", "2", "3", "0", ""));
    EXPECT_EQ(target.CellAt(1, 1), Value("<a;b;;c>"));
}

} // namespace
} // namespace ardela::data
