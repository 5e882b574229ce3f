// The connection as the screens and engines hold it, through the abstract connection, on the
// in-process kind and on the stand-in server.
#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_batch.h"
#include "foundation/core/scope_guard.h"
#include "foundation/log/ardela_log_manager.h"
#include "testing/data/dataset_rows.h"
#include "testing/data/orm_test_records.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::data {
namespace {

using namespace ardela::data::testing;
using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::Value;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

enum class Kind { Local, Http };

// Runs each test once per Kind on a freshly filled base, so a test may delete or add rows without
// disturbing the next. Both kinds must give the same answers, apart from the clock calls that
// exist just for the server.
class ConnectionContractTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == Kind::Local) {
            connection_ = TQDConnection::CreateLocal((folder_.path() / "ledger.s3db").string());
            connection_->Model = LedgerModelWithUsers();
        } else {
            standin_ = std::make_unique<StandinFixture>();
            connection_ = standin_->Connection();
        }
        connection_->Connect();
        TSQLExercice exercice;
        exercice.Intitule = "2024";
        const TID year = connection_->RestClient()->Add(exercice);
        // The insertion order matters: the tests count on Loyer, Don and Quête having the IDs 1, 2
        // and 3.
        for (const char* libelle : {"Loyer", "Don", "Quête"}) {
            TSQLLigne ligne = Ligne(year, libelle, 100);
            connection_->RestClient()->Add(ligne);
        }
    }

    // Narrows the connection to its abstract base, so the tests compile against that interface
    // alone.
    TQDConnectionCustom& Custom() { return *connection_; }

    // Members are destroyed in reverse order: the connection goes first, then the server it talks
    // to, then the folder holding the local database file. Reordering them would break that.
    ardela::testing::TempFolder folder_;
    // Stays null for the local kind, which is how a test tells the two apart.
    std::unique_ptr<StandinFixture> standin_;
    std::unique_ptr<TQDConnection> connection_;
};

TEST_P(ConnectionContractTest, QuotesAndFormatsThroughTheAbstractConnection)
{
    struct Case {
        std::string value;
        std::string quoted;
    };
    // Each inner quote is doubled and a pair is put around the whole: the three quotes of l'été''
    // become six, plus two outside. EscapeString adds the outer pair as well, so its result must
    // not be quoted again.
    for (const Case& c : {Case{"", "''"}, Case{"abc", "'abc'"}, Case{"l'été''", "'l''été'''''"}}) {
        EXPECT_EQ(Custom().Quote(c.value), c.quoted) << c.value;
        EXPECT_EQ(Custom().EscapeString(c.value), c.quoted) << c.value;
    }
    const auto moment = EncodeDateTime(2024, 3, 15, 10, 30, 5, 0);
    // The time of day is dropped here, despite the method's name. An empty moment gives an empty
    // text instead of a date.
    EXPECT_EQ(Custom().FormatDateTime(moment), "2024-03-15");
    EXPECT_EQ(Custom().FormatDateTime(foundation::TDateTime()), "");
    EXPECT_EQ(Custom().FormatDate(moment), "2024-03-15");
    EXPECT_EQ(Custom().FormatTime(moment), "T10:30:05");
    // Midnight has no time part to show, so the result is empty and not T00:00:00.
    EXPECT_EQ(Custom().FormatTime(EncodeDate(2024, 3, 15)), "");
    try {
        Custom().EncodeString("x");
        // FAIL returns from the test and throws nothing, so the catch below sees just what the
        // call itself raised.
        FAIL();
    } catch (const EQDConnection& e) {
        EXPECT_STREQ(e.what(), "EncodeString non implementé en V9 pour ce type de connexion");
    }
    try {
        Custom().ExecSQLScript({"DELETE FROM Ligne"});
        FAIL();
    } catch (const foundation::Error& e) {
        EXPECT_STREQ(e.what(), "A remettre en V9");
    }
}

TEST_P(ConnectionContractTest, ListsAndDeletesThroughTheAbstractConnection)
{
    // The list starts with an entry to show that results are appended and that earlier content
    // survives.
    std::vector<std::string> strings = {"déjà"};
    Custom().StringsFromSql("SELECT Libelle FROM Ligne WHERE Libelle <> :L ORDER BY ID", {Value("Don")},
                            strings);
    EXPECT_THAT(strings, ElementsAre("déjà", "Loyer", "Quête"));

    // a value that looks like SQL stays a value
    Custom().DeleteFromTable("Ligne", "Libelle=:L", {Value("x' OR 1=1 --")});
    // The whole value is compared with Libelle as one text, matches no row, and all three remain.
    EXPECT_EQ(Custom().TableRecordCount("Ligne", ""), 3);
    Custom().DeleteFromTable("Ligne", "Libelle=:L", {Value("Don")});
    EXPECT_EQ(Custom().TableRecordCount("Ligne", ""), 2);
    EXPECT_THROW(Custom().EmptyTable("Ligne", ""), EQDConnection) << "an empty condition would empty it";
    EXPECT_THROW(Custom().DeleteFromTable("Absente", "ID=1", {}), EQDConnection);
    // Neither refused call above may have removed a row, so the count is still the 2 left after
    // deleting Don.
    EXPECT_EQ(Custom().TableRecordCount("Ligne", ""), 2);
}

TEST_P(ConnectionContractTest, AQueryWithoutRowsSetsTheValueToNull)
{
    // Starts with an old value, because a variable that was already null could not show that the
    // call overwrites it when no row is found.
    Value value("ancienne");
    EXPECT_FALSE(Custom().TryValueFromSQL("SELECT Libelle FROM Ligne WHERE ID=:I", {Value(99)}, value));
    EXPECT_TRUE(value.IsNull());
    EXPECT_TRUE(Custom().TryValueFromSQL("SELECT Libelle FROM Ligne WHERE ID=:I", {Value(2)}, value));
    EXPECT_EQ(value, Value("Don"));
}

TEST_P(ConnectionContractTest, ALostServerReadsAsDisconnected)
{
    EXPECT_TRUE(Custom().Connected());
    if (standin_) {
        // Connected itself asks the server for TimeStamp, so the count is taken just before the
        // call and must grow by exactly one. A cached answer would leave it unchanged.
        const auto asked = standin_->CallsTo("TimeStamp").size();
        EXPECT_TRUE(Custom().Connected());
        EXPECT_EQ(standin_->CallsTo("TimeStamp").size(), asked + 1) << "each reading asks the clock";
        // A 503 from the clock must read as false and not surface as an exception.
        standin_->server.InjectFault("/ledger/TimeStamp", {.Status = 503});
        EXPECT_FALSE(Custom().Connected());
    }
    connection_->Disconnect();
    EXPECT_FALSE(Custom().Connected());
}

TEST_P(ConnectionContractTest, DataSetsThroughTheAbstractConnection)
{
    // The condition is passed without the word WHERE, and its parameters are bound in a separate
    // list.
    auto table = Custom().CreateDatasetTable("Ligne", "Libelle<>:L", {Value("Don")});
    EXPECT_THAT(Column(*table, "Libelle"), ElementsAre("Loyer", "Quête"));
    auto view = Custom().CreateDatasetView("Ligne", "ID>:I", {Value(2)});
    EXPECT_THAT(Ids(*view), ElementsAre(3));
    auto query = Custom().CreateDatasetQuery("SELECT Libelle FROM Ligne WHERE ID=:I", {Value(1)});
    EXPECT_THAT(Column(*query, "Libelle"), ElementsAre("Loyer"));
    // both kinds have no limit clause: the text runs as written
    EXPECT_EQ(CreateQueryLimit(*connection_, "SELECT ID FROM Ligne", 0, 2)->RecordCount(), 3);
    EXPECT_EQ(CreateViewLimit(*connection_, "SELECT ID FROM Ligne", 0, 2)->RecordCount(), 3);
}

TEST_P(ConnectionContractTest, MemoryTablesAndCsvThroughTheAbstractConnection)
{
    // Autre has no counterpart in the queries below, which shows that a load accepts a memory
    // table with more columns than the result.
    TQDMemoryTable memory;
    memory.AddFieldDef("Libelle", TFieldType::ftString, 50);
    memory.AddFieldDef("Autre", TFieldType::ftString, 50);
    memory.Open();
    memory.Append();
    memory.SetFieldValue("Libelle", Value("déjà là"));
    memory.Post();
    // Loading appends: the posted row stays first and the two lines with an ID above 1 follow it.
    Custom().LoadMemorySQL(memory, "SELECT Libelle FROM Ligne WHERE ID>:I ORDER BY ID", {Value(1)});
    EXPECT_THAT(Column(memory, "Libelle"), ElementsAre("déjà là", "Don", "Quête"));
    Custom().LoadMemoryTable(memory, "Ligne");
    // The three rows already there plus the three of Ligne.
    EXPECT_EQ(memory.RecordCount(), 6);
    try {
        Custom().SaveMemoryTable(memory, "Ligne");
        FAIL();
    } catch (const EUtil_DB_CommunException& e) {
        EXPECT_STREQ(e.what(), "Protocol n'est pas supporté");
    }

    // The file holds the query text, and the value for :L is supplied at the call.
    const auto sql = folder_.Write("sql/dons.sql", "SELECT Libelle FROM Ligne WHERE Libelle=:L");
    EXPECT_THAT(Column(*Custom().CreateMemoryFile(sql.string(), {Value("Don")}), "Libelle"),
                ElementsAre("Don"));

    const std::string csv = (folder_.path() / "lignes.csv").string();
    // This condition takes no parameter list, so the value stands quoted inside the text.
    Custom().SaveTableToCSV(csv, "Ligne", "Libelle<>'Don'");
    const std::string written = ardela::testing::TempFolder::Read(csv);
    EXPECT_THAT(written, HasSubstr("\"Loyer\""));
    EXPECT_EQ(written.find("\"Don\""), std::string::npos);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is loaded. Binary mode keeps the line ends as written.
    std::ofstream(csv, std::ios::binary | std::ios::trunc)
        << "\"Libelle\";\"Montant\"\r\n\"Vente\";\"12,30\"\r\n\"Tombola\";\"40\"\r\n";
    Custom().LoadTableFromCSV(csv, "Ligne");
    // The load adds its rows to the table instead of replacing them: 3 plus 2. The amount 12,30 is
    // read with a decimal comma.
    EXPECT_EQ(Custom().TableRecordCount("Ligne", ""), 5);
    // The first row is valid and the second has no readable amount, so a load that wrote row by
    // row would leave 6 rows.
    std::ofstream(csv, std::ios::binary | std::ios::trunc)
        << "\"Libelle\";\"Montant\"\r\n\"Bon\";\"1\"\r\n\"Mauvais\";\"beaucoup\"\r\n";
    EXPECT_THROW(Custom().LoadTableFromCSV(csv, "Ligne"), EImportCSV_SQLException);
    EXPECT_EQ(Custom().TableRecordCount("Ligne", ""), 5) << "a failed load writes nothing";
}

TEST_P(ConnectionContractTest, DumpsEveryTableAndViewIntoItsFile)
{
    // Neither level of this path exists yet; the dump has to create both, even when it has no view
    // to write.
    const auto folder = folder_.path() / "sauvegarde" / "sql";
    Custom().DumpAllViewToSQL(folder.string(), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a base without views writes no file";

    // Tables and views share the folder, each in a file under its own name, so the view needs a
    // name no table uses.
    ASSERT_TRUE(Custom().ExecSQL("CREATE VIEW Dons AS SELECT Libelle FROM Ligne WHERE Libelle='Don'"));
    std::vector<int> positions;
    foundation::TProgress progress(1);
    progress.SetOnProgress([&](int position, int, const std::string&) { positions.push_back(position); });
    Custom().DumpAllToSQL(folder.string(), &progress);
    std::vector<std::string> tables;
    Custom().ListeTable(tables, false);
    // The names come from the connection itself, so a table added to the model is checked without
    // changing this test.
    for (const auto& table : tables) {
        EXPECT_TRUE(std::filesystem::exists(folder / (table + ".sql"))) << table;
    }
    EXPECT_THAT(ardela::testing::TempFolder::Read(folder / "Ligne.sql"), HasSubstr("Quête"));
    EXPECT_THAT(ardela::testing::TempFolder::Read(folder / "Dons.sql"), HasSubstr("CREATE VIEW"));
    EXPECT_FALSE(positions.empty());
}

TEST_P(ConnectionContractTest, UpdatesABatchColumnByColumn)
{
    TSQLBatch batch(*connection_->RestClient(), TSQLLigne::StaticClass());
    // No row matches, so the result is false and nothing enters the batch; the count of 1 further
    // down covers both calls.
    EXPECT_FALSE(UpdateTableBatch(*connection_, batch, "Ligne", {Value("Aucun")}, "Libelle=:L", Value("x"),
                                  "Libelle"));
    EXPECT_TRUE(UpdateTableBatch(*connection_, batch, "Ligne", {Value("Don")}, "Libelle=:L", Value("Tronc"),
                                 "Libelle"));
    EXPECT_EQ(batch.Count(), 1u);
    // The change is looked up in the table after the batch is sent, since UpdateTableBatch puts it
    // into the batch.
    connection_->RestClient()->BatchSend(batch);
    EXPECT_EQ(Custom().TableRecordCount("Ligne", "Libelle='Tronc'"), 1);
    try {
        // An unknown table raises an error, unlike a condition without matches, which just returns
        // false.
        UpdateTableBatch(*connection_, batch, "Absente", {}, "", Value(1), "Libelle");
        FAIL();
    } catch (const EQDConnection& e) {
        EXPECT_STREQ(e.what(), "La table \"Absente\" n'existe pas dans le modèle");
    }
}

TEST_P(ConnectionContractTest, TablesAndValueQueriesLogTheirEntryAndExit)
{
    // Declared before the guard below, so the log manager is released before this folder object is
    // destroyed, also when a check throws.
    ardela::testing::TempFolder logs;
    foundation::TLogConfig config;
    config.LogPath = logs.str() + "/Log/";
    config.LogArchivePath = logs.str() + "/Log/archive/";
    config.LogLevel = foundation::kServerDefaultLevels;
    foundation::TLogOptions options;
    // With automatic flushing off, the lines may still be in memory; the Flush before reading the
    // file is needed.
    options.autoFlush = false;
    foundation::TArdelaLogManager::CreateAvecConfig(config, options);
    const auto release = foundation::ScopeGuard([] { foundation::TArdelaLogManager::Libere(); });
    CreateTable(*connection_, "Ligne", "ID=:I", {Value(1)});
    Value value;
    Custom().TryValueFromSQL("SELECT Libelle FROM Ligne WHERE ID=:I", {Value(1)}, value);
    auto* log = foundation::TArdelaLogManager::Instance();
    log->Flush();
    const std::string content = ardela::testing::TempFolder::Read(log->CheminFichierLog());
    for (const std::string line :
         {"TQDConnection.CreateTable TableName=\"Ligne\" Where=\"ID=:I\"",
          "TQDConnection.TryValueFromSQL SQL=SELECT Libelle FROM Ligne WHERE ID=:I"}) {
        std::size_t count = 0;
        // Searching on from one past each hit counts every occurrence, so a call that logged its
        // entry but not its exit gives 1.
        for (auto at = content.find(line); at != std::string::npos; at = content.find(line, at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 2u) << "entry and exit of " << line << "\n" << content;
    }
}

// The lambda names the runs Local and Http; without it they would be numbered 0 and 1 in the
// reports.
INSTANTIATE_TEST_SUITE_P(Kinds, ConnectionContractTest, ::testing::Values(Kind::Local, Kind::Http),
                         [](const auto& caseInfo) {
                             return caseInfo.param == Kind::Local ? "Local" : "Http";
                         });

TEST(ConnectionGenericTest, ViewColumnsOfATableStartWithTheirComma)
{
    TQDMemoryTable table;
    for (const char* name : {"ID", "numero", "Nom"}) {
        table.AddFieldDef(name, TFieldType::ftString, 10);
    }
    // With true the column numero is left out, with false it is kept. Each piece brings its own
    // leading comma, so the result can follow an existing column directly, and a table without
    // fields adds nothing.
    EXPECT_EQ(TQDConnectionCustom::SQLVueFromTable(table, "a", true), ",a.ID as ID\r\n,a.Nom as Nom\r\n");
    EXPECT_EQ(TQDConnectionCustom::SQLVueFromTable(table, "b", false),
              ",b.ID as ID\r\n,b.numero as numero\r\n,b.Nom as Nom\r\n");
    EXPECT_EQ(TQDConnectionCustom::SQLVueFromTable(TQDMemoryTable(), "a", false), "");
}

TEST(ConnectionGenericTest, RequiredFieldsMustBeFilled)
{
    struct Case {
        std::string field;
        Value value;
        std::string exclusion;
        std::string error; // empty: passes
    };
    // The message shows the display label where one is set and the field name otherwise, while the
    // exclusion list goes by field name, split at semicolons. Blanks, tabs and line ends alone
    // count as empty, and so does a zero date.
    const std::vector<Case> cases = {
        {"Nom", Value("Dupont"), "", ""},
        {"Nom", Value::Null(), "", "Le champ Nom de famille est obligatoire"},
        {"Nom", Value(" \t\r\n"), "", "Le champ Nom de famille est obligatoire"},
        {"Nom", Value::Null(), "Prenom;Nom", ""},
        {"Naissance", Value(foundation::TDateTime()), "", "Le champ Naissance est obligatoire"},
        {"Naissance", Value(EncodeDate(2000, 1, 1)), "", ""},
        {"Libre", Value("x"), "", ""},
    };
    // A new table for each case, since a Required mark left from the previous one would change the
    // outcome.
    for (const Case& c : cases) {
        TQDMemoryTable table;
        table.AddFieldDef("Nom", TFieldType::ftString, 20);
        table.AddFieldDef("Naissance", TFieldType::ftDate);
        table.AddFieldDef("Libre", TFieldType::ftString, 20);
        table.FieldMarks("Nom").DisplayLabel = "Nom de famille";
        table.FieldMarks(c.field).Required = true;
        table.Open();
        table.Append();
        if (c.field != "Nom") {
            table.SetFieldValue("Nom", Value("Dupont"));
        }
        // The row is never posted, so the check works on the values still being edited.
        table.SetFieldValue(c.field, c.value);
        try {
            VerifieChampsObligatoires(table, c.exclusion);
            // Reached when nothing was raised, which is right just for the cases with an empty
            // error; the others fail here.
            EXPECT_EQ(c.error, "") << c.field;
        } catch (const EUtil_DB_CommunException& e) {
            EXPECT_EQ(e.what(), c.error) << c.field;
        }
    }
}

TEST(ConnectionGenericTest, DataSetsBecomeCsvTextWithTheirSeparatorAndNames)
{
    TQDMemoryTable table;
    table.AddFieldDef("Nom", TFieldType::ftString, 20);
    table.AddFieldDef("Age", TFieldType::ftInteger);
    table.Open();
    table.Append();
    table.SetFieldValue("Nom", Value("l'\"as\""));
    table.SetFieldValue("Age", Value(7));
    table.Post();
    // The hook changes the name it receives by reference. It affects the header alone: the second
    // export, given no hook, still writes Age.
    const auto rename = [](std::string& name) { name = name == "Age" ? "Âge" : name; };
    // Each field is quoted, the number 7 too, and a quote inside a value is doubled, while the
    // apostrophe stays single.
    EXPECT_EQ(TQDConnectionCustom::DataSetToString(table, ',', rename),
              "\"Nom\",\"Âge\"\r\n\"l'\"\"as\"\"\",\"7\"\r\n");
    ardela::testing::TempFolder folder;
    const std::string file = (folder.path() / "t.csv").string();
    // Both the rename hook and the last argument may be left empty.
    TQDConnectionCustom::DataSetToCSV(table, file, ';', {}, nullptr);
    EXPECT_EQ(ardela::testing::TempFolder::Read(file), "\"Nom\";\"Age\"\r\n\"l'\"\"as\"\"\";\"7\"\r\n");
}

} // namespace
} // namespace ardela::data
