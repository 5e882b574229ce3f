/*
 * Exercises the table helpers against SQLite bases made in a temporary folder: reading column
 * kinds, copying rows between tables, dumping a table to a script, loading one from a data set and
 * building memory tables. The record classes below give the model its tables, and the fixture
 * connects to a base that already holds one table declared by hand. A test then typically puts
 * rows in with direct SQL or a memory table, runs a helper through the connection, and compares
 * the table's JSON or the script's text with the expected one. The model is set before the
 * connection opens.
 */
#include "data/connection/qd_connection_tables.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/datasets/field_type_label.h"
#include "data/errors/qd_exceptions.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using ardela::testing::TempFolder;
using foundation::Value;
using ::testing::ElementsAre;

class TSQLExport : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLExport, TSQLRecord)

public:
    std::string Nom;
    std::int64_t Quantite = 0;
    double Prix = 0;
    foundation::TSQLRawBlob Photo;
    foundation::TNullableUTF8Text Note;
};
ARDELA_DEFINE_PERSISTENT(TSQLExport)
{
    // The order of these calls is the field order that the tests expect from ListeFieldTable and
    // from SELECT *, where ID comes first.
    c.Add("Nom", &TSQLExport::Nom);
    c.Add("Quantite", &TSQLExport::Quantite);
    c.Add("Prix", &TSQLExport::Prix);
    c.Add("Photo", &TSQLExport::Photo);
    c.Add("Note", &TSQLExport::Note);
}

// Quantite is a text here and an integer in TSQLCible, so a copy between the two has to convert
// it. Nom and Quantite also stand in the other order there, so pairing columns by position would
// mix them up.
class TSQLSource : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLSource, TSQLRecord)

public:
    std::string Nom;
    std::string Quantite;
    std::string Autre;
};
ARDELA_DEFINE_PERSISTENT(TSQLSource)
{
    c.Add("Nom", &TSQLSource::Nom);
    c.Add("Quantite", &TSQLSource::Quantite);
    c.Add("Autre", &TSQLSource::Autre);
}

class TSQLCible : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLCible, TSQLRecord)

public:
    std::int64_t Quantite = 0;
    std::string Nom;
    double Prix = 0;
};
ARDELA_DEFINE_PERSISTENT(TSQLCible)
{
    c.Add("Quantite", &TSQLCible::Quantite);
    c.Add("Nom", &TSQLCible::Nom);
    c.Add("Prix", &TSQLCible::Prix);
}

class TSQLRendezVous : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLRendezVous, TSQLRecord)

public:
    foundation::TDateTime Quand;
};
ARDELA_DEFINE_PERSISTENT(TSQLRendezVous)
{
    c.Add("Quand", &TSQLRendezVous::Quand);
}

// Declared by hand in the base with types the ORM would not write.
class TSQLTypes : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLTypes, TSQLRecord)

public:
    std::int64_t a = 0;
};
ARDELA_DEFINE_PERSISTENT(TSQLTypes)
{
    c.Add("a", &TSQLTypes::a);
}

std::shared_ptr<const TSQLModel> Model()
{
    return std::make_shared<const TSQLModel>(
        std::vector<const ClassDescriptor*>{&TSQLExport::StaticClass(), &TSQLSource::StaticClass(),
                                            &TSQLCible::StaticClass(), &TSQLTypes::StaticClass(),
                                            &TSQLRendezVous::StaticClass()},
        "root");
}

// A small table with every kind of value that a script must carry.
constexpr const char* kFixtureRows =
    "INSERT INTO Export (ID, Nom, Quantite, Prix, Photo, Note) VALUES "
    "(1, 'O''Brien', 3, 2.5, x'01FF', NULL),"
    "(2, 'Zoé \"à\" l''été', '', NULL, NULL, 'ligne 1' || char(13, 10) || 'ligne 2'),"
    "(3, '', -7, -0.125, x'', '€ ½')";

class QDConnectionTablesTest : public ::testing::Test {
protected:
    // Types is created before Connect, so the connection finds the hand-written declaration and
    // not one derived from the class. The other tables are there once Connect returns, since tests
    // insert into Export and Source straight away.
    void SetUp() override
    {
        SqliteDatabase(Path(), false)
            .ExecuteScript(
                "CREATE TABLE Types(ID INTEGER PRIMARY KEY, a INTEGER, b TEXT, c BLOB, d FLOAT, e NUMERIC)");
        connection_ = TQDConnection::CreateLocal(Path());
        connection_->Model = Model();
        connection_->Connect();
    }
    std::string Path() const { return (folder_.path() / "base.s3db").string(); }
    // The cast is unchecked and holds because SetUp makes the connection with CreateLocal; on
    // another kind of client it would be undefined behaviour.
    SqliteDatabase& DB() { return static_cast<TSQLRestLocal&>(*connection_->RestClient()).DB(); }
    std::string Rows(TSQLRest& rest, const std::string& table)
    {
        // ORDER BY ID makes two results comparable as text. The JSON is one flat list: the column
        // names first, then the cells row after row. The table name goes in unquoted, so it must
        // be a plain identifier.
        return rest.ExecuteJson("SELECT * FROM " + table + " ORDER BY ID", false);
    }

    TempFolder folder_;
    std::unique_ptr<TQDConnection> connection_;
};

TEST_F(QDConnectionTablesTest, TableInfoGivesTheDeclaredKindOfEachColumn)
{
    TDynTSQLiteTableInfo info;
    ASSERT_TRUE(TQDConnectionTables::GetTableInfo(*connection_, "types", info));
    std::vector<std::pair<std::string, TSQLDBFieldType>> got;
    for (const auto& column : info) {
        got.emplace_back(column.Name, column.FieldType);
    }
    using T = TSQLDBFieldType;
    // NUMERIC has no kind of its own here and comes back as ftUnknown, without making the call
    // fail.
    EXPECT_THAT(got, ElementsAre(std::pair("ID", T::ftInt64), std::pair("a", T::ftInt64),
                                 std::pair("b", T::ftUTF8), std::pair("c", T::ftBlob),
                                 std::pair("d", T::ftDouble), std::pair("e", T::ftUnknown)));
    // SQLite's own catalogue is refused like a missing table. A name holding SQL is refused too,
    // and the last check shows that Types was not dropped.
    EXPECT_FALSE(TQDConnectionTables::GetTableInfo(*connection_, "sqlite_master", info));
    EXPECT_FALSE(TQDConnectionTables::GetTableInfo(*connection_, "Types); DROP TABLE Types; --", info));
    EXPECT_TRUE(connection_->TableExist("Types"));
}

TEST_F(QDConnectionTablesTest, FieldsAndKeysComeFromTheModel)
{
    // The old entry must be gone afterwards, which shows that the list is replaced and not
    // extended.
    std::vector<std::string> liste{"ancien"};
    TQDConnectionTables::ListeFieldTable(*connection_, "export", liste);
    EXPECT_THAT(liste, ElementsAre("Nom", "Quantite", "Prix", "Photo", "Note"));
    TQDConnectionTables::ListeFieldTable(*connection_, "Absente", liste);
    EXPECT_TRUE(liste.empty());
    // The second call names an unknown table and still leaves exactly one ID: it neither adds a
    // second entry nor empties the list, unlike ListeFieldTable above.
    TQDConnectionTables::FindPrimaryKey(*connection_, "Export", liste);
    TQDConnectionTables::FindPrimaryKey(*connection_, "Absente", liste);
    EXPECT_THAT(liste, ElementsAre("ID"));
    EXPECT_THROW(TQDConnectionTables::FindIndex("Export", liste), foundation::Error);
    EXPECT_EQ(connection_->TableFieldCount("Export"), 5);
}

TEST_F(QDConnectionTablesTest, CopyTableCopiesTheSharedColumnsCastToTheTargetTypes)
{
    // Quantite is text in Source: '1e3' has to become 1000 and '12.7' is cut to 12. The IDs 4 and
    // 9 are kept, not numbered anew; Autre is dropped and Prix stays null.
    DB().ExecuteScript(
        "INSERT INTO Source (ID, Nom, Quantite, Autre) VALUES (4, 'a', '1e3', 'x'), (9, 'b', '12.7', 'y')");
    ASSERT_TRUE(TQDConnectionTables::CopyTable(*connection_, "Source", "Cible"));
    EXPECT_EQ(
        Rows(*connection_->RestClient(), "Cible"),
        R"({"fieldCount":4,"values":["ID","Quantite","Nom","Prix",4,1000,"a",null,9,12,"b",null],"rowCount":2})");
    EXPECT_THROW(TQDConnectionTables::CopyTable(*connection_, "Source", "Absente"), EQDConnection);
}

TEST_F(QDConnectionTablesTest, TheScriptOfASmallTableIsTheExpectedOne)
{
    DB().ExecuteScript(kFixtureRows);
    const auto file = folder_.path() / "export.sql";
    TQDConnectionTables::DumpTableToSQL(*connection_, "Export", file.string());
    // The comparison is on the whole text, so a change in the quoting, number format or line
    // breaks of the dump needs the reference file changed with it.
    EXPECT_EQ(TempFolder::Read(file), ardela::testing::ReadTestData("sql_export/export.sql"));
}

TEST_F(QDConnectionTablesTest, ADumpReloadedInAnEmptyBaseGivesTheSameRows)
{
    DB().ExecuteScript(kFixtureRows);
    // Below the three fixture rows, so the limit is reached within this dump.
    connection_->DumpSQL.MaxInsert = 2;
    const auto file = folder_.path() / "export.sql";
    std::vector<int> positions;
    foundation::TProgress progress(1);
    progress.SetOnProgress([&](int position, int, const std::string&) { positions.push_back(position); });
    TQDConnectionTables::DumpTableToSQL(*connection_, "Export", file.string(), &progress);
    EXPECT_FALSE(positions.empty());

    const std::string copy = (folder_.path() / "copie.s3db").string();
    SqliteDatabase(copy, false).ExecuteScript(TempFolder::Read(file));
    TSQLRestLocal reloaded(copy, Model(), true);
    EXPECT_EQ(Rows(reloaded, "Export"), Rows(*connection_->RestClient(), "Export"));
}

TEST_F(QDConnectionTablesTest, AHostileDumpReplaysIntoTheSameRowsAndRunsNothingElse)
{
    // texts that a numeric column holds as texts, each written to close the INSERT
    const std::vector<std::vector<SqlValue>> hostile = {
        {std::string("1); DROP TABLE Source; --"), std::string("0); DELETE FROM Cible; --"),
         std::string("x'00'); DROP TABLE Cible; --"), std::string("'); DROP TABLE Cible; --")},
        {std::string("1,2),(99,'x',3,4,x'',null); --"), std::string("1e3"), std::string(""),
         std::string("\"); DROP TABLE Cible; --")},
        {std::int64_t{5}, 2.0, SqlBlob{std::string("\0;", 2)}, nullptr},
    };
    // Values are bound, so they reach the table without being parsed as SQL. SQLite keeps a text
    // that does not look like a number as text even in a numeric column, so the dump meets strings
    // where a bare number would be expected. The last row holds ordinary values; its blob has an
    // explicit length because it starts with a zero byte.
    for (const auto& row : hostile) {
        DB().Execute("INSERT INTO Export (Quantite, Prix, Photo, Note, Nom) VALUES (?,?,?,?,'n')", row);
    }
    const auto file = folder_.path() / "export.sql";
    TQDConnectionTables::DumpTableToSQL(*connection_, "Export", file.string());

    const std::string copy = (folder_.path() / "copie.s3db").string();
    auto scratch = TQDConnection::CreateLocal(copy);
    // Export is left out of this model, so the dump itself has to create the table. Source and
    // Cible are there as the tables named in the texts above.
    scratch->Model = std::make_shared<const TSQLModel>(
        std::vector<const ClassDescriptor*>{&TSQLSource::StaticClass(), &TSQLCible::StaticClass()}, "root");
    scratch->Connect();
    ASSERT_TRUE(scratch->ExecSQL("INSERT INTO Source (Nom) VALUES ('gardé')"));
    ASSERT_TRUE(scratch->ExecSQL("INSERT INTO Cible (Nom) VALUES ('gardé')"));
    EXPECT_TRUE(scratch->ExecSQLFile(file.string()));
    EXPECT_EQ(Rows(*scratch->RestClient(), "Export"), Rows(*connection_->RestClient(), "Export"));
    // The catalogue lists triggers, indexes and views as well as tables, so these three entries
    // mean that the script created just Export and dropped nothing.
    EXPECT_THAT(static_cast<TSQLRestLocal&>(*scratch->RestClient())
                    .DB()
                    .FirstColumnTexts("SELECT type || ' ' || name FROM sqlite_master ORDER BY name"),
                ElementsAre("table Cible", "table Export", "table Source"));
    for (const char* table : {"Source", "Cible"}) {
        // group_concat joins the names of the rows: a deleted row would give no name and an added
        // name a longer text.
        EXPECT_EQ(scratch->ValueFromSQL(std::string("SELECT group_concat(Nom) FROM ") + table).ToText(),
                  "gardé");
    }
}

TEST(QDConnectionTablesDumpTest, ADumpWritesNoCreateTextButOneCreateTable)
{
    // the CREATE text is the first object whose name is like the table's: here a trigger
    TempFolder folder;
    const std::string path = (folder.path() / "base.s3db").string();
    SqliteDatabase(path, false)
        .ExecuteScript("CREATE TABLE Cible(ID INTEGER PRIMARY KEY, Quantite INTEGER, Nom TEXT, Prix FLOAT);"
                       "CREATE TRIGGER export AFTER INSERT ON Cible BEGIN DELETE FROM Cible; END;");
    auto connection = TQDConnection::CreateLocal(path);
    connection->Model = Model();
    connection->Connect();
    const auto file = folder.path() / "export.sql";
    // The trigger exists before Connect adds the Export table, so it comes first in the catalogue.
    // The text found is then a CREATE TRIGGER, and the dump must stop instead of writing it.
    EXPECT_THROW(TQDConnectionTables::DumpTableToSQL(*connection, "Export", file.string()), EQDConnection);
    // Without the structure the CREATE text is not needed, and a table without rows gives an empty
    // script.
    connection->DumpSQL.doStructure = false;
    TQDConnectionTables::DumpTableToSQL(*connection, "Export", file.string());
    EXPECT_EQ(TempFolder::Read(file), "");
}

// Rows of Nom and Quantite, and a column that the table lacks.
void FillSource(TQDMemoryTable& source, const std::vector<std::pair<std::string, std::int64_t>>& rows)
{
    // The fields are defined before Open, then each row is appended, filled and posted in turn.
    // Ailleurs matches no column of Export, so a load has to leave it out instead of failing.
    source.AddFieldDef("Nom", TFieldType::ftString, 50);
    source.AddFieldDef("Quantite", TFieldType::ftLargeint);
    source.AddFieldDef("Ailleurs", TFieldType::ftString, 10);
    source.Open();
    for (const auto& [nom, quantite] : rows) {
        source.Append();
        source.SetFieldValue("Nom", foundation::Value(nom));
        source.SetFieldValue("Quantite", foundation::Value(quantite));
        source.SetFieldValue("Ailleurs", foundation::Value(std::string("x")));
        source.Post();
    }
}

TEST_F(QDConnectionTablesTest, LoadTableFromDataSetFillsTheSharedColumnsAndLeavesTheOthersNull)
{
    TQDMemoryTable source;
    FillSource(source, {{"Anne", 2}, {"Zoé", 5}});
    // The statement names the shared columns alone, with one parameter per column under the same
    // name. ID is absent, so SQLite numbers the rows itself.
    EXPECT_EQ(TQDConnectionTables::CreateInsertTable(*connection_, "Export", &source).SQL,
              "INSERT INTO " + connection_->QuoteTableName("Export") +
                  " (Nom,Quantite) VALUES (:Nom,:Quantite)");
    TQDConnectionTables::LoadTableFromDataSet(*connection_, source, "Export");
    EXPECT_EQ(Rows(*connection_->RestClient(), "Export"),
              R"({"fieldCount":6,"values":["ID","Nom","Quantite","Prix","Photo","Note",)"
              R"(1,"Anne",2,null,null,null,2,"Zoé",5,null,null,null],"rowCount":2})");
}

TEST_F(QDConnectionTablesTest, ALocalLoadKeepsTheTimeOfDayOfItsDates)
{
    TQDMemoryTable source;
    source.AddFieldDef("Quand", TFieldType::ftDateTime);
    source.Open();
    // One date has a time and one falls on midnight: the first is read back as
    // 2024-03-05T14:30:15, the second as the bare date 2024-03-06.
    for (const auto date :
         {foundation::EncodeDateTime(2024, 3, 5, 14, 30, 15, 0), foundation::EncodeDate(2024, 3, 6)}) {
        source.Append();
        source.SetFieldValue("Quand", Value(date));
        source.Post();
    }
    TQDConnectionTables::LoadTableFromDataSet(*connection_, source, "RendezVous");
    EXPECT_EQ(connection_->RestClient()->ExecuteJson("SELECT Quand FROM RendezVous ORDER BY ID", false),
              R"({"fieldCount":1,"values":["Quand","2024-03-05T14:30:15","2024-03-06"],"rowCount":2})");
}

TEST_F(QDConnectionTablesTest, ARefusedRowOfALocalLoadLeavesTheTableAsItWas)
{
    DB().ExecuteScript(kFixtureRows);
    DB().ExecuteScript("CREATE TRIGGER refus BEFORE INSERT ON Export WHEN NEW.Nom = 'refus' "
                       "BEGIN SELECT RAISE(ABORT, 'refusé'); END");
    const std::string before = Rows(*connection_->RestClient(), "Export");
    TQDMemoryTable source;
    // Anne stands before the refused row, so an unchanged table afterwards shows that a row
    // already inserted is rolled back too.
    FillSource(source, {{"Anne", 2}, {"refus", 5}, {"Paul", 1}});
    try {
        TQDConnectionTables::LoadTableFromDataSet(*connection_, source, "Export");
        FAIL();
    } catch (const EQDConnection& error) {
        EXPECT_THAT(error.what(), ::testing::StartsWith("Statement error : "));
    }
    EXPECT_EQ(Rows(*connection_->RestClient(), "Export"), before);
    // The connection counts its transactions, so one left open after the error would keep later
    // commits from reaching the base.
    EXPECT_FALSE(connection_->InTransaction());
}

TEST_F(QDConnectionTablesTest, TronqueTableKeepsTheFirstRowsAndTellsWhy)
{
    DB().ExecuteScript(kFixtureRows);
    ardela::testing::ScriptedInteraction person;
    foundation::ScopedInteraction scope(person);
    // Three rows with a limit of 3 are not too many: nothing is asked. With a limit of 1, rows 2
    // and 3 go and the given text is shown once.
    TQDConnectionTables::TronqueTable(*connection_, "Export", 3, "Trop de lignes");
    EXPECT_TRUE(person.asked().empty());
    TQDConnectionTables::TronqueTable(*connection_, "Export", 1, "Trop de lignes");
    ASSERT_EQ(person.asked().size(), 1u);
    EXPECT_EQ(person.asked()[0].text, "Trop de lignes");
    EXPECT_EQ(connection_->RestClient()->ExecuteJson("SELECT ID FROM Export", false),
              R"({"fieldCount":1,"values":["ID",1],"rowCount":1})");
}

TEST_F(QDConnectionTablesTest, MemoryTablesTakeTheModelsFieldsAndTheirRows)
{
    std::vector<TQDFieldDef> defs;
    TQDConnectionTables::ListeFieldTable(*connection_, "Export", defs);
    ASSERT_EQ(defs.size(), 5u);
    EXPECT_EQ(defs[1].Name, "Quantite");
    EXPECT_EQ(defs[1].DataType, TFieldType::ftLargeint);
    EXPECT_EQ(defs[0].Size, 0);

    // Here ID is added in front of the five fields, and the table belongs to no connection, as it
    // is made from the class alone.
    const auto structure = TQDConnectionTables::CreateMemoryTable_Structure(TSQLExport::StaticClass());
    EXPECT_EQ(structure->FieldCount(), 6);
    EXPECT_EQ(structure->FieldDefs()[0].Name, "ID");
    EXPECT_EQ(structure->GetConnection(), nullptr);

    const auto file =
        folder_.Write("export.csv", "\"Nom\";\"Quantite\"\r\n\"Zoé\";\"4\"\r\n\"Paul\";\"7\"\r\n");
    // The table has no ID because the file has no such column. The cell texts are converted to the
    // model's types: "7" is read back as an integer.
    const auto fromCsv = TQDConnectionTables::CreateMemoryTable_CSV(*connection_, "Export", file.string());
    EXPECT_EQ(fromCsv->GetConnection(), connection_.get());
    EXPECT_EQ(fromCsv->FindField("ID"), -1);
    ASSERT_EQ(fromCsv->RecordCount(), 2);
    EXPECT_EQ(fromCsv->CellAt(1, fromCsv->FieldIndex("Quantite")), foundation::Value(std::int64_t{7}));

    const auto copy = TQDConnectionTables::CreateMemoryTable(*connection_, *fromCsv);
    EXPECT_EQ(copy->RecordCount(), 2);
    EXPECT_EQ(copy->CellAt(0, copy->FieldIndex("Nom")), foundation::Value(std::string("Zoé")));
}

TEST_F(QDConnectionTablesTest, MemoryTablesFromATableOrAQueryHoldTheirRows)
{
    DB().ExecuteScript(kFixtureRows);
    // Of the prices 2.5, null and -0.125 the first alone is above 0; a comparison with null is not
    // true in SQL, so row 2 is left out too.
    const auto fromTable =
        TQDConnectionTables::CreateMemoryTable(*connection_, "export", "Prix>:p", {Value(0)});
    EXPECT_EQ(fromTable->GetConnection(), connection_.get());
    ASSERT_EQ(fromTable->RecordCount(), 1);
    EXPECT_EQ(fromTable->CellAt(0, fromTable->FieldIndex("Nom")), Value(std::string("O'Brien")));

    const auto fromQuery =
        TQDConnectionTables::CreateMemory(*connection_, "SELECT Nom FROM Export WHERE ID>=:id", {Value(2)});
    EXPECT_EQ(fromQuery->RecordCount(), 2);
    EXPECT_EQ(fromQuery->FieldCount(), 1);
}

TEST(FieldTypeLabelTest, CommonTypesHaveFrenchLabelsTheOthersTheirIdentifier)
{
    EXPECT_EQ(FieldTypeLabel(TFieldType::ftString), "Chaine de caratères");
    EXPECT_EQ(FieldTypeLabel(TFieldType::ftFloat), "Réèl");
    EXPECT_EQ(FieldTypeLabel(TFieldType::ftMemo), "Mémo");
    EXPECT_EQ(FieldTypeLabel(TFieldType::ftWord), "ftWord");
    EXPECT_EQ(FieldTypeLabel(TFieldType::ftSingle), "ftSingle");
}

} // namespace
} // namespace ardela::data
