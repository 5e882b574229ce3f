#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_file_provider.h"
#include "data/connection/qd_memory_table.h"
#include "data/csv/export_csv.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_model.h"
#include "foundation/text/text_case.h"
#include "testing/data/dataset_rows.h"
#include "testing/data/orm_test_records.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace ardela::data {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;
using testing::Column;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Ids;

// A kind of base under test: a connected connection with the ledger model, and the stand-in
// it talks to when there is one.
struct KindBase {
    // Stays null for the local kind. For HTTP it has to be kept as long as the connection is in
    // use.
    std::unique_ptr<testing::StandinFixture> standin;
    std::unique_ptr<TQDConnection> connection;
};

// One parameter of the suite: the name ends up in the test names, and the function opens a new,
// empty base for each test.
struct Kind {
    std::string name;
    std::function<KindBase(const ardela::testing::TempFolder&)> connect;
};

KindBase LocalKind(const ardela::testing::TempFolder& folder)
{
    KindBase base;
    base.connection = TQDConnection::CreateLocal((folder.path() / "base.s3db").string());
    // The model is set before Connect, so it is already there when the connection opens the new
    // file.
    base.connection->Model = testing::LedgerModel();
    base.connection->Connect();
    return base;
}

KindBase HttpKind(const ardela::testing::TempFolder&)
{
    KindBase base;
    base.standin = std::make_unique<testing::StandinFixture>();
    base.connection = base.standin->Connection();
    base.connection->Connect();
    return base;
}

// GoogleTest finds this function by its name and argument type and uses it to show the parameter,
// which it would otherwise print as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

class QueryKindTest : public ::testing::TestWithParam<Kind> {
protected:
    QueryKindTest() : base_(GetParam().connect(folder_)), connection_(std::move(base_.connection))
    {
        for (const char* intitule : {"2023", "2024"}) {
            testing::TSQLExercice exercice;
            exercice.Intitule = intitule;
            connection_->RestClient()->Add(exercice);
        }
        // The three lines cover a zero, a null and a positive Piece, as well as negative and
        // positive amounts. Many expected results below depend on these values.
        AddLine(1, "Loyer", Money::FromCents(-50000), 0);
        AddLine(1, "Don", Money::FromCents(12550), std::nullopt);
        AddLine(2, "Quête", Money::FromCents(3000), 7);
    }
    void AddLine(TID exercice, const std::string& libelle, Money montant, std::optional<std::int64_t> piece)
    {
        testing::TSQLLigne ligne;
        ligne.Exercice.value = exercice;
        ligne.Libelle = libelle;
        ligne.Montant = montant;
        ligne.DateEcriture = EncodeDate(2024, 3, 1);
        ligne.Piece = piece;
        connection_->RestClient()->Add(ligne);
    }
    // The table as the base holds it now, read by a fresh dataset.
    std::unique_ptr<TQDTable> Lines(const std::string& where = {})
    {
        auto table = std::make_unique<TQDTable>();
        table->SetConnection(connection_.get());
        table->SetTableName("Ligne");
        table->SetWhereClause(where);
        // Ordering by ID gives the rows a fixed sequence, which tests rely on when they address
        // them by position.
        table->SetOrderClause("ID");
        // Open comes after the clauses because changing a clause on an open table closes it.
        table->Open();
        return table;
    }
    std::vector<std::string> BaseLibelles() { return Column(*Lines(), "Libelle"); }

    ardela::testing::TempFolder folder_;
    KindBase base_;
    std::unique_ptr<TQDConnection> connection_;
};

TEST_P(QueryKindTest, FieldsTakeTheModelsTypes)
{
    auto lines = Lines();
    const std::vector<std::pair<std::string, TFieldType>> expected = {
        {"ID", TFieldType::ftLargeint},      {"Exercice", TFieldType::ftLargeint},
        {"Libelle", TFieldType::ftString},   {"Montant", TFieldType::ftCurrency},
        {"Taux", TFieldType::ftFloat},       {"DateEcriture", TFieldType::ftDateTime},
        {"Pointee", TFieldType::ftBoolean},  {"Nature", TFieldType::ftInteger},
        {"Piece", TFieldType::ftLargeint},   {"Note", TFieldType::ftString},
        {"Created", TFieldType::ftDateTime}, {"version", TFieldType::ftLargeint},
    };
    for (const auto& [name, type] : expected) {
        EXPECT_EQ(lines->FieldDefs()[lines->FieldIndex(name)].DataType, type) << name;
    }
    // The rows hold only short texts, so a width of 1000 cannot have been measured from them.
    // Views behave differently and size a text by its values.
    EXPECT_EQ(lines->FieldDefs()[lines->FieldIndex("Libelle")].Size, 1000);
    // FindField answers with a negative index when there is no such field.
    EXPECT_LT(lines->FindField("Scan"), 0); // blobs are not read with the rows
    EXPECT_EQ(lines->FieldValue("Montant"), Value(Money::FromCents(-50000)));
    EXPECT_EQ(lines->FieldValue("DateEcriture"), Value(EncodeDate(2024, 3, 1)));
}

// Piece is optional, so 0 and null mean different things. The rows hold 0, null and 7 in that
// order, and neither of the first two may turn into the other on the way from the base.
TEST_P(QueryKindTest, AGenuineZeroStaysZero)
{
    auto lines = Lines();
    EXPECT_EQ(lines->CellAt(0, lines->FieldIndex("Piece")), Value(0));
    EXPECT_FALSE(lines->CellAt(0, lines->FieldIndex("Piece")).IsNull());
    EXPECT_TRUE(lines->CellAt(1, lines->FieldIndex("Piece")).IsNull());
    EXPECT_EQ(lines->CellAt(2, lines->FieldIndex("Piece")), Value(7));
}

TEST_P(QueryKindTest, EditPostsAtOnceAndCancelWritesNothing)
{
    auto lines = Lines();
    lines->Edit();
    lines->SetFieldValue("Libelle", "Loyer de mars");
    // Cancel drops the edit buffer before anything is sent, so a fresh read still finds the old
    // text.
    lines->Cancel();
    EXPECT_THAT(BaseLibelles(), ElementsAre("Loyer", "Don", "Quête"));

    lines->Next();
    // Read after Next, so it belongs to row 2, the one edited below.
    const Value version = lines->FieldValue("version");
    lines->Edit();
    lines->SetFieldValue("Libelle", "Don anonyme");
    // This replaces a null with a zero, the write-side counterpart of reading a genuine zero.
    lines->SetFieldValue("Piece", 0);
    lines->Post();
    // InsertedID speaks of inserts only, so it is 0 after an update has been posted.
    EXPECT_EQ(lines->InsertedID(), 0);
    EXPECT_THAT(BaseLibelles(), ElementsAre("Loyer", "Don anonyme", "Quête"));
    // The index comes from the first dataset but fits the fresh one, as both select the same
    // columns.
    EXPECT_EQ(Lines()->CellAt(1, lines->FieldIndex("Piece")), Value(0));
    EXPECT_GT(lines->FieldValue("version").ToInt64(), version.ToInt64()); // the row shows the base's counter
}

TEST_P(QueryKindTest, InsertGivesTheRowItsIdAndStamps)
{
    auto lines = Lines();
    lines->Append();
    lines->SetFieldValue("Exercice", 2);
    lines->SetFieldValue("Libelle", "Cotisation");
    // The text is converted to the column's type with a decimal comma, so "25,50" is stored as
    // 2550 cents.
    lines->SetFieldValue("Montant", "25,50");
    lines->Post();
    EXPECT_EQ(lines->InsertedID(), 4);
    EXPECT_EQ(lines->FieldValue("ID"), Value(4));
    // The test never sets Created. Its presence shows that the row also takes back values that
    // were filled in during the post.
    EXPECT_FALSE(lines->FieldValue("Created").IsNull());
    EXPECT_THAT(BaseLibelles(), ElementsAre("Loyer", "Don", "Quête", "Cotisation"));
    EXPECT_EQ(Lines("ID=4")->FieldValue("Montant"), Value(Money::FromCents(2550)));
    // Starting another edit resets InsertedID, so a caller must read it before touching the row
    // again.
    lines->Edit();
    EXPECT_EQ(lines->InsertedID(), 0);
}

TEST_P(QueryKindTest, DeleteGoesToTheBaseAndAFailedOneKeepsTheRow)
{
    auto lines = Lines();
    // The dataset stands on its first row after opening, so this deletes ID 1 from both the base
    // and the rows in memory.
    lines->Delete();
    EXPECT_THAT(BaseLibelles(), ElementsAre("Don", "Quête"));
    EXPECT_THAT(Ids(*lines), ElementsAre(2, 3));

    // The row went from the base behind the dataset's back.
    connection_->RestClient()->Delete(testing::TSQLLigne::StaticClass(), 2);
    // The current row is now ID 2, which the base no longer has. Its refusal becomes an exception,
    // and the row leaves the dataset only after a successful delete.
    EXPECT_THROW(lines->Delete(), EUtil_DB_SQL_Exception);
    EXPECT_THAT(Ids(*lines), ElementsAre(2, 3));
    // The reason stays readable in LastError after the exception has been caught.
    EXPECT_THAT(lines->LastError(), HasSubstr("n'existe plus"));
}

TEST_P(QueryKindTest, RowsBecomeRecordsAndTakeValueLists)
{
    auto lines = Lines();
    lines->Next();
    // ToObj builds a record of the class that the model ties to the table and returns it through
    // the base type, hence the cast. The assertion below stops the test before a null pointer is
    // used.
    auto record = lines->ToObj();
    auto* ligne = dynamic_cast<testing::TSQLLigne*>(record.get());
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->ID, 2);
    EXPECT_EQ(ligne->Montant, Money::FromCents(12550));

    foundation::TVariantList values;
    values.Add("ID", 99);
    values.Add("Nom", "absent");
    values.Add("Libelle", "Don manuel");
    values.Add("N", 1);
    values.Add("Taux", 0.5);
    lines->Edit();
    // The list offers ID as 99, yet the row keeps ID 2. Nom and N are not columns of Ligne and are
    // passed over without an error, while Libelle and Taux are taken.
    lines->SetFieldValues(values, "IDNom");
    EXPECT_EQ(lines->FieldValue("ID"), Value(2));
    EXPECT_EQ(lines->FieldValue("Libelle"), Value("Don manuel"));
    EXPECT_EQ(lines->FieldValue("Taux"), Value(0.5));
    lines->Post();
    EXPECT_THAT(BaseLibelles(), ElementsAre("Loyer", "Don manuel", "Quête"));

    auto none = Lines("ID=0");
    // Without a current row there is nothing to convert, and the result is a null pointer rather
    // than an exception.
    EXPECT_EQ(none->ToObj(), nullptr);
}

TEST_P(QueryKindTest, ARefusedWriteLeavesTheDataSetEditing)
{
    auto query = std::make_unique<TQDQuery>();
    query->SetConnection(connection_.get());
    query->SetSQL("SELECT ID, Libelle FROM Ligne AS l WHERE l.Montant > :Seuil");
    query->ParamByName("seuil").Value = 0;
    query->Open();
    EXPECT_THAT(Ids(*query), ElementsAre(2, 3));

    auto orphan = std::make_unique<TQDQuery>();
    orphan->SetConnection(connection_.get());
    // These rows come from constants, so there is no table to which an edit could be written.
    // Editing is still allowed, and the refusal comes at Post.
    orphan->SetSQL("SELECT 1 AS ID, 'x' AS Libelle");
    orphan->Open();
    orphan->Edit();
    orphan->SetFieldValue("Libelle", "y");
    EXPECT_THROW(orphan->Post(), EQDConnection);
    // The typed value and the edit state survive the refusal, so the user can correct the input or
    // cancel. Cancel then brings back the old value.
    EXPECT_EQ(orphan->State(), TDataSetState::dsEdit);
    EXPECT_EQ(orphan->FieldValue("Libelle"), Value("y"));
    orphan->Cancel();
    EXPECT_EQ(orphan->FieldValue("Libelle"), Value("x"));
    // An unknown parameter name raises instead of adding a parameter that the SQL would never use.
    EXPECT_THROW(query->ParamByName("Inconnu"), EQDConnection);
}

TEST_P(QueryKindTest, TableTextFollowsItsParts)
{
    TQDTable table;
    // Without a table name there is no statement at all, rather than a broken one.
    EXPECT_EQ(table.SQL(), "");
    table.SetTableName("Exercice");
    // A condition of blanks counts as no condition and adds no WHERE.
    table.SetWhereClause("   ");
    EXPECT_EQ(table.SQL(), "SELECT * FROM Exercice");
    table.SetConnection(connection_.get());
    table.SetTableName("Ligne");
    table.SetWhereClause("Exercice=:Ex");
    table.SetOrderClause("Montant DESC");
    // Once connected, the table lists the columns of the model instead of a star. The blob column
    // Scan is missing from the list, which is why table rows do not carry it.
    EXPECT_EQ(table.SQL(),
              "SELECT ID,Created,Modified,Exercice,Origine,Libelle,Montant,Taux,DateEcriture,Pointee,"
              "Nature,Natures,Piece,Note,Data,version FROM Ligne WHERE Exercice=:Ex ORDER BY "
              "Montant DESC");
    // Values are given by position, so 1 goes to :Ex. The donation of 125.50 then comes before the
    // rent of -500.00 in descending order.
    table.LoadParams({1});
    table.Open();
    EXPECT_THAT(Column(table, "Libelle"), ElementsAre("Don", "Loyer"));
    table.SetTableName("Ligne"); // the same name: nothing closes
    EXPECT_TRUE(table.Active());
    // A really new condition closes the table, so rows of the old condition cannot be mistaken for
    // those of the new one.
    table.SetWhereClause("Exercice=2");
    EXPECT_FALSE(table.Active());
    EXPECT_THROW(table.CreateTable(false), EQDConnection);
    table.AddIndex("NDX", "Exercice", false);
    // A second AddIndex with a known name extends that index: Montant joins Exercice, and the
    // index is unique from then on although the first call said false.
    EXPECT_EQ(table.AddIndex("NDX", "Montant", true).Fields, "Exercice;Montant");
    // The index name is matched without regard to case, and an unknown name gives a null pointer.
    EXPECT_EQ(table.FindIndex("ndx")->Unique, true);
    EXPECT_EQ(table.FindIndex("Autre"), nullptr);
}

TEST_P(QueryKindTest, StatementsRunAndRefusalsRaise)
{
    TQDQuery query;
    query.SetConnection(connection_.get());
    query.SetSQL("UPDATE Ligne SET Libelle = :Libelle WHERE ID = :ID");
    // The value is bound and not pasted into the SQL, so its apostrophe needs no doubling.
    query.ParamByName("Libelle").Value = "L'été";
    query.ParamByName("ID").Value = 3;
    query.ExecSQL();
    EXPECT_THAT(BaseLibelles(), ElementsAre("Loyer", "Don", "L'été"));
    query.SetSQL("UPDATE Inconnue SET x = 1");
    try {
        query.ExecSQL();
        FAIL();
    } catch (const EQDConnection& e) {
        // The text of the SQLite error must reach the caller over both kinds of connection.
        EXPECT_THAT(e.what(), HasSubstr("no such table: Inconnue"));
    }
}

TEST_P(QueryKindTest, DetailLinesFollowTheirFiscalYear)
{
    // The master is declared before the detail lines and so is destroyed after them, which keeps
    // the pointer given to SetMasterSource valid.
    TQDTable exercices;
    exercices.SetConnection(connection_.get());
    exercices.SetTableName("Exercice");
    exercices.Open();
    auto lines = Lines();
    // The detail field belongs to the lines and the master field to the years: lines are shown
    // where Exercice equals the current year's ID.
    lines->SetDetailFields("Exercice");
    lines->SetMasterFields("ID");
    lines->SetMasterSource(&exercices);
    EXPECT_THAT(Ids(*lines), ElementsAre(1, 2));
    exercices.Next();
    EXPECT_THAT(Ids(*lines), ElementsAre(3));
    // The new line is given no Exercice here. It takes the ID of the current master row, 2, and
    // without that it would not belong to the list being shown.
    lines->Append();
    lines->SetFieldValue("Libelle", "Vente");
    lines->Post();
    EXPECT_EQ(Lines("ID=4")->FieldValue("Exercice"), Value(2));
}

TEST_P(QueryKindTest, ViewsHoldOneAnswerAndRefuseChanges)
{
    TQDVue view;
    view.SetConnection(connection_.get());
    // Two columns are called Libelle. Field names must be unique within the view, so the second
    // becomes Libelle_1.
    view.SetSQL(
        "SELECT l.ID, l.Libelle, e.Intitule AS Libelle, l.Montant, l.Pointee, l.Piece, l.DateEcriture "
        "FROM Ligne l JOIN Exercice e ON e.ID = l.Exercice WHERE l.Montant < :Plafond");
    view.ParamByName("Plafond").Value = Money::FromUnits(1000);
    view.Open();
    EXPECT_EQ(view.FieldDefs()[2].Name, "Libelle_1");
    // Column types are recognised through the join. Texts differ from those of a table: a view
    // gives ftWideString where the table gives ftString.
    EXPECT_EQ(view.FieldDefs()[view.FieldIndex("Montant")].DataType, TFieldType::ftCurrency);
    EXPECT_EQ(view.FieldDefs()[view.FieldIndex("Pointee")].DataType, TFieldType::ftBoolean);
    EXPECT_EQ(view.FieldDefs()[view.FieldIndex("DateEcriture")].DataType, TFieldType::ftDateTime);
    EXPECT_EQ(view.FieldDefs()[view.FieldIndex("Libelle")].DataType, TFieldType::ftWideString);
    EXPECT_EQ(view.FieldValue("Montant"), Value(Money::FromCents(-50000)));
    EXPECT_EQ(view.FieldValue("Piece"), Value(0));
    EXPECT_THROW(view.Edit(), EUtil_DB_CommunException);
    EXPECT_THROW(view.Delete(), EUtil_DB_CommunException);

    // Order, filter and search work on the held answer: a change in the base shows at refresh.
    connection_->RestClient()->Delete(testing::TSQLLigne::StaticClass(), 1);
    view.SetOrderClause("Libelle_1 DESC, Montant");
    EXPECT_THAT(Ids(view), ElementsAre(3, 1, 2));
    view.SetFilter("Libelle LIKE 'D%'");
    view.SetFiltered(true);
    EXPECT_THAT(Ids(view), ElementsAre(2));
    EXPECT_TRUE(view.AllerA("libelle", "don"));
    view.Refresh();
    EXPECT_THAT(Ids(view), ElementsAre(2));
    view.SetFiltered(false);
    EXPECT_THAT(Ids(view), ElementsAre(3, 2));

    TQDVue empty;
    EXPECT_THROW(empty.Open(), EUtil_DB_CommunException);
}

TEST_P(QueryKindTest, ClosedViewsReadTheirStructureFromOneRow)
{
    TQDVue view;
    AddLine(2, std::string(300, 'x'), Money::FromCents(1), std::nullopt);
    view.SetConnection(connection_.get());
    view.SetSQL("SELECT l.Libelle, e.Intitule AS Libelle FROM Ligne l JOIN Exercice e ON e.ID = l.Exercice "
                "ORDER BY l.ID");
    // A closed view has no answer to count, and -1 tells this apart from an answer with no rows.
    EXPECT_EQ(view.InheritedRecordCount(), -1);
    view.InitFieldDefs();
    // Reading the structure must not leave the view open.
    EXPECT_FALSE(view.Active());
    ASSERT_EQ(view.FieldDefs().size(), 2u);
    EXPECT_EQ(view.FieldDefs()[1].Name, "Libelle_1");
    // A text is as wide as its longest value, at least 254: the long one is not read here.
    EXPECT_EQ(view.FieldDefs()[0].Size, 254);
    view.Open();
    // Opening reads every row, so the width grows from the minimum of 254 to the 300 characters of
    // the longest value.
    EXPECT_EQ(view.FieldDefs()[0].Size, 300);
    EXPECT_EQ(view.InheritedRecordCount(), 4);
}

TEST_P(QueryKindTest, ViewRowsBecomeOneRecordPerTable)
{
    TQDVue view;
    view.SetConnection(connection_.get());
    view.SetSQL("SELECT l.Libelle, l.Montant, e.Intitule, l.Exercice FROM Ligne l JOIN Exercice e "
                "ON e.ID = l.Exercice LEFT JOIN sqlite_master m ON 0 WHERE l.Piece = 7");
    // Records are made from the held answer, so a closed view refuses.
    EXPECT_THROW(view.ToObjArray(), EUtil_DB_CommunException);
    view.Open();
    view.SetFilter("Libelle = 'Quête'");
    view.SetFiltered(true);
    EXPECT_EQ(view.InheritedRecordCount(), 1);
    const auto records = view.ToObjArray();
    // The records come in the order of the tables in the FROM clause, so the line is first and its
    // year second.
    ASSERT_EQ(records.size(), 2u) << "a table the model lacks gives no record";
    // A cast to a reference throws if the record has another class, so no null check is needed
    // here.
    const auto& ligne = dynamic_cast<const testing::TSQLLigne&>(*records[0]);
    EXPECT_EQ(ligne.Libelle, "Quête");
    EXPECT_EQ(ligne.Montant, Money::FromCents(3000));
    EXPECT_EQ(dynamic_cast<const testing::TSQLExercice&>(*records[1]).Intitule, "2024");
    view.SetFilter("Libelle = 'Rien'");
    // The filter hides the only row. With no current row the list is empty, while the unfiltered
    // count is still 1.
    EXPECT_TRUE(view.ToObjArray().empty());
    EXPECT_EQ(view.InheritedRecordCount(), 1) << "before filtering";
}

TEST_P(QueryKindTest, ViewBlobsAndTextsReadAsStreams)
{
    testing::TSQLLigne scanned;
    scanned.Exercice.value = 1;
    scanned.Libelle = "Reçu";
    // A zero byte sits inside the value, so an implementation that treats the blob as a terminated
    // string would lose the last byte.
    scanned.Scan = {0xEF, 0xBF, 0xB0, 0, 255};
    connection_->RestClient()->Add(scanned);
    auto view = CreateView(*connection_, "SELECT Scan, Libelle, Piece FROM Ligne ORDER BY ID");
    // Reads one field of the current row to its end. The view's position when it is called decides
    // which row that is.
    const auto read = [&](int field) {
        auto stream = view->CreateBlobStream(field, TBlobStreamMode::bmRead);
        return std::string(std::istreambuf_iterator<char>(*stream), {});
    };
    EXPECT_EQ(read(0), "") << "an empty cell";
    EXPECT_EQ(read(1), "Loyer");
    view->Last();
    // The length 5 is given explicitly because the literal contains a zero byte and would
    // otherwise end there.
    EXPECT_EQ(read(0), std::string("\xEF\xBF\xB0\0\xFF", 5));
    EXPECT_EQ(read(1), "Reçu");
    // Views are read-only, so a stream that could write is refused.
    EXPECT_THROW(view->CreateBlobStream(0, TBlobStreamMode::bmReadWrite), EUtil_DB_CommunException);
    try {
        // Piece is an integer column. Streams exist for texts and blobs, and the message gives the
        // number of the type that was asked for.
        view->CreateBlobStream(2, TBlobStreamMode::bmRead);
        FAIL();
    } catch (const EUtil_DB_CommunException& e) {
        EXPECT_STREQ(e.what(), "TQDVue.CreateBlobStream DataType=25");
    }
}

TEST_P(QueryKindTest, ConnectionMakesItsDataSets)
{
    // The leading spaces and the lower-case keyword must not hide that this statement returns rows
    // and has to be opened.
    EXPECT_TRUE(CreateQuery(*connection_, "  select ID FROM Ligne")->Active());
    // An INSERT gives no rows, so the dataset comes back inactive.
    EXPECT_FALSE(
        CreateQuery(*connection_, "INSERT INTO Exercice (Intitule) VALUES (:I)", {"2025"})->Active());

    auto table = CreateTable(*connection_, "Ligne", "Exercice=:Ex", {2});
    EXPECT_THAT(Ids(*table), ElementsAre(3));
    // An empty table name gives an unopened dataset instead of an error, which leaves the caller
    // free to name the table later.
    auto unnamed = CreateTable(*connection_, "");
    EXPECT_FALSE(unnamed->Active());
    EXPECT_EQ(unnamed->SQL(), "");
    try {
        CreateTable(*connection_, "Ligne", "Inconnu = 1");
        FAIL();
    } catch (const foundation::Error& e) {
        // The error includes the SQL that was built, since the caller gave only a table name and a
        // condition.
        EXPECT_THAT(e.what(), HasSubstr("(SELECT ID,"));
    }

    EXPECT_THAT(Ids(*CreateViewTable(*connection_, "Ligne", "Montant > :M", {0})), ElementsAre(2, 3));
    // The field comes first and the table second in this call.
    EXPECT_THAT(Column(*CreateViewField(*connection_, "Intitule", "Exercice"), "Intitule"),
                ElementsAre("2023", "2024"));
    try {
        CreateView(*connection_, "SELECT * FROM Absente");
        FAIL();
    } catch (const foundation::Error& e) {
        // The message names the function, then the SQL, then the cause, separated by carriage
        // returns.
        EXPECT_THAT(
            e.what(),
            HasSubstr("Erreur dans TQDConnection.CreateView\rSQL = \"SELECT * FROM Absente\"\rErreur : "));
    }
}

TEST(QDQueryHttpTest, AnEmptyServerAnswerRaisesGetTableJSONWithTheLastError)
{
    // Declared before the connection so that it is destroyed after it.
    testing::StandinFixture standin;
    auto connection = standin.Connection();
    connection->Connect();
    // The fault is set after Connect and on the query route, so only the SELECT below meets the
    // empty answer.
    standin.server.InjectFault("/" + standin.model->Root() + "/Query", {.Empty = true});
    try {
        CreateQuery(*connection, "SELECT ID FROM Ligne");
        FAIL();
    } catch (const EQDConnection& e) {
        // 200 is the HTTP status for success. An empty body therefore has to be treated as a
        // failure even though the status reports none.
        EXPECT_STREQ(e.what(), "GetTableJSON 200");
    }
}

// A table kind of the caller's own, as a handler on OnCreateTable makes it.
class TTableDuGestionnaire : public TQDTable {};

TEST_P(QueryKindTest, CreateTableTakesTheTableOfTheOnCreateTableHandler)
{
    std::vector<std::string> asked;
    // The handler supplies only the table object and its name. Binding the connection, applying
    // the condition with its values and opening are left to CreateTable, as the checks below show.
    connection_->OnCreateTable = [&asked](TQDConnectionCustom&, const std::string& tableName, bool) {
        asked.push_back(tableName);
        auto table = std::make_shared<TTableDuGestionnaire>();
        table->SetTableName(tableName);
        return table;
    };
    auto table = CreateTable(*connection_, "Ligne", "Exercice=:Ex", {2});
    EXPECT_THAT(asked, ElementsAre("Ligne"));
    EXPECT_NE(dynamic_cast<TTableDuGestionnaire*>(table.get()), nullptr);
    EXPECT_EQ(table->GetConnection(), connection_.get());
    EXPECT_TRUE(table->Active());
    EXPECT_THAT(Ids(*table), ElementsAre(3));
    // The factory on the connection asks the same handler, so both ways of getting a table give
    // the caller's class.
    EXPECT_NE(dynamic_cast<TTableDuGestionnaire*>(connection_->CreateDatasetTable("Ligne", "", {}).get()),
              nullptr);
}

TEST_P(QueryKindTest, VirtualFactoriesGiveBoundDataSetsNotOpened)
{
    // These factories only bind the connection. The caller sets the text and the values and then
    // opens or executes, unlike the Create functions that take SQL and open at once.
    auto query = connection_->CreateIQDQuery();
    EXPECT_EQ(query->GetConnection(), connection_.get());
    query->setQuery("INSERT INTO Exercice (Intitule) VALUES (:I)");
    query->ParamByName("I").Value = "2025";
    query->ExecSQL();
    EXPECT_EQ(CreateTable(*connection_, "Exercice")->RecordCount(), 3);

    auto table = connection_->CreateIQDTable("Ligne");
    EXPECT_EQ(table->GetConnection(), connection_.get());
    // The factory returns an interface. The cast reaches the concrete table, which is still owned
    // by the pointer above.
    auto& lines = dynamic_cast<TQDTable&>(*table);
    EXPECT_FALSE(lines.Active());
    EXPECT_EQ(lines.GetTableName(), "Ligne");
    lines.Open();
    EXPECT_THAT(Ids(lines), ElementsAre(1, 2, 3));

    auto view = connection_->CreateIQDView();
    auto& vue = dynamic_cast<TQDVue&>(*view);
    EXPECT_FALSE(vue.Active());
    // The text is set before the parameter is looked up, because the parameters come from the SQL.
    vue.SetSQL("SELECT ID FROM Ligne WHERE Exercice = :E");
    view->ParamByName("E").Value = 2;
    vue.Open();
    EXPECT_THAT(Ids(vue), ElementsAre(3));
}

TEST_P(QueryKindTest, ValuesAndListsWithBoundValues)
{
    // The list already holds an entry, which shows that results are added to it and nothing is
    // cleared.
    std::vector<std::string> strings = {"déjà"};
    StringsFromSql(*connection_, "SELECT Libelle FROM Ligne WHERE Libelle <> :L ORDER BY ID", {"Don"},
                   strings);
    EXPECT_THAT(strings, ElementsAre("déjà", "Loyer", "Quête"));

    std::vector<std::pair<std::string, std::int64_t>> lookup;
    // Each pair swaps the columns: the text from the second comes first, then the number from the
    // first.
    StringsLookupFomSql(*connection_, "SELECT ID, Intitule FROM Exercice ORDER BY ID", {}, lookup);
    // An answer with a single column cannot form a pair, so the list keeps its two entries.
    StringsLookupFomSql(*connection_, "SELECT Intitule FROM Exercice", {}, lookup);
    EXPECT_THAT(lookup, ElementsAre(std::pair<std::string, std::int64_t>{"2023", 1},
                                    std::pair<std::string, std::int64_t>{"2024", 2}));

    // An empty list gives an empty text, so a caller has to avoid writing IN () around it.
    EXPECT_EQ(StringsToIN({}, true), "");
    // An apostrophe inside a quoted value is doubled, turning l'a into 'l''a'.
    EXPECT_EQ(StringsToIN({"A", "l'a"}, true), "'A','l''a'");
    EXPECT_EQ(StringsToIN({"1", "2"}, false), "1,2");
    EXPECT_EQ(FormatDateISO(foundation::EncodeDateTime(2024, 2, 29, 10, 0, 0, 0)), "2024-02-29");
    // A date of 0 counts as no date and gives an empty text, not the calendar day that 0 would
    // stand for.
    EXPECT_EQ(FormatDateISO(foundation::TDateTime(0)), "");
}

TEST_P(QueryKindTest, SqlFilesAreReadByTheTextFileRuleAndTakeBoundValues)
{
    // ANSI without a byte-order mark; the value holds what would break a formatted text.
    const std::string hostile = "l'été'; DELETE FROM Ligne; --";
    // The byte EA is ê in Windows-1252. The file must be converted on reading, or its condition
    // would not match the Quête stored in the base and no row would change.
    const auto maj = folder_.Write("sql/maj.sql", "UPDATE Ligne SET Libelle = :L WHERE Libelle = 'Qu\xEAte'");
    EXPECT_TRUE(connection_->ExecSQLFile(maj.string(), {hostile}));
    // The byte-order mark has to be removed, as it would otherwise stand in front of SELECT and
    // spoil the statement.
    const auto compte =
        folder_.Write("sql/compte.sql", "\xEF\xBB\xBFSELECT count(*) FROM Ligne WHERE Libelle = :L");
    EXPECT_EQ(connection_->ValueFromFile(compte.string(), {hostile}).ToInt64(), 1);
    // All three lines are still there, so the DELETE inside the value was stored as text and never
    // executed.
    EXPECT_EQ(Lines()->RecordCount(), 3);
    const auto libelle = folder_.Write("sql/libelle.sql", "SELECT Libelle FROM Ligne WHERE ID = :I");
    // No line has ID 99, so the given default comes back.
    EXPECT_EQ(connection_->ValueFromFile(libelle.string(), {99}, "aucun"), Value("aucun"));

    const auto lignes =
        folder_.Write("sql/lignes.sql", "  select Libelle FROM Ligne WHERE Exercice = :E ORDER BY ID");
    const auto query = CreateQueryFile(*connection_, lignes.string(), {1});
    EXPECT_THAT(Column(*query, "Libelle"), ElementsAre("Loyer", "Don"));
    EXPECT_EQ(CreateViewFile(*connection_, lignes.string(), {2})->RecordCount(), 1);
    TQDQuery loaded;
    LoadQueryFile(*connection_, loaded, lignes.string());
    // Loading a file sets the text exactly as it stands, leading spaces included, without opening
    // the query.
    EXPECT_EQ(loaded.SQL(), "  select Libelle FROM Ligne WHERE Exercice = :E ORDER BY ID");

    const std::string absent = (folder_.path() / "sql" / "absent.sql").string();
    try {
        CreateQueryFile(*connection_, absent);
        FAIL();
    } catch (const EUtil_DB_CommunException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "\"QDConnectionCustom.SQLFromFile (unité Util_DB_Commun)\" : Fichier \"" + absent +
                      "\" introuvable");
    }
}

TEST_P(QueryKindTest, BulkDeletesAndUpdatesGoThroughTheOrm)
{
    // A blank condition would empty the whole table, so it is refused, and so is a table that the
    // model does not know. The check below confirms that nothing was deleted.
    EXPECT_THROW(EmptyTable(*connection_, "Ligne", "  "), EQDConnection);
    EXPECT_THROW(EmptyTable(*connection_, "Inconnue", "ID=1"), EQDConnection);
    EXPECT_THAT(BaseLibelles(), ElementsAre("Loyer", "Don", "Quête"));
    // A value that looks like SQL stays a value.
    EmptyTable(*connection_, "Ligne", "Libelle=:L", {"x' OR 1=1 --"});
    EXPECT_THAT(BaseLibelles(), ElementsAre("Loyer", "Don", "Quête"));
    EmptyTable(*connection_, "Ligne", "Exercice=:E", {1});
    EXPECT_THAT(BaseLibelles(), ElementsAre("Quête"));

    auto table = CreateTable(*connection_, "Ligne", "Exercice=:E", {2});
    // The dataset deletes by its own condition and bound value, here the lines of year 2, and then
    // shows no rows.
    table->EmptyTable(true);
    EXPECT_TRUE(table->IsEmpty());
    // A new row is needed so that the refusal below has something to preserve.
    AddLine(2, "Quête", Money::FromCents(3000), 7);
    table->SetWhereClause("");
    table->Open();
    // Without a condition the dataset's own EmptyTable is refused as well.
    EXPECT_THROW(table->EmptyTable(true), EQDConnection);
    EXPECT_EQ(table->RecordCount(), 1);

    foundation::TVariantList fields;
    fields.Add("Libelle", "Rien");
    // The lines of year 1 were deleted above. An update that finds no row returns false and does
    // not raise.
    EXPECT_FALSE(UpdateTableORM(*connection_, "Ligne", fields, {1}, "Exercice=:E"));
    // SetValues replaces the value already held under this name, so the list does not carry
    // Libelle twice.
    fields.SetValues("Libelle", "Tronc");
    fields.Add("Pointee", true);
    EXPECT_TRUE(UpdateTableORM(*connection_, "Ligne", fields, {2}, "Exercice=:E"));
    auto lines = Lines();
    EXPECT_THAT(Column(*lines, "Libelle"), ElementsAre("Tronc"));
    EXPECT_EQ(lines->FieldValue("Pointee"), Value(true));
    // Montant was not in the list and keeps its value, so an update writes only the fields it is
    // given.
    EXPECT_EQ(lines->FieldValue("Montant"), Value(Money::FromCents(3000)));
    // One unknown field makes the whole update fail.
    fields.Add("Absente", 1);
    EXPECT_THROW(UpdateTableORM(*connection_, "Ligne", fields, {2}, "Exercice=:E"), EQDConnection);
}

TEST_P(QueryKindTest, CsvLoadsIntoABaseTableWholeOrNot)
{
    const std::string file = (folder_.path() / "lignes.csv").string();
    std::ofstream(file, std::ios::binary)
        << "\"Exercice\";\"Libelle\";\"Montant\"\r\n"
           "\"1\";\"Vente; gâteaux\";\"12,30\"\r\n\"2\";\"Tombola\";\"40\"\r\n";
    TQDLoadFromCSV loader(connection_.get());
    loader.ExecuteTable("Ligne", file);
    // ExecuteTable keeps an error to itself and RaiseException throws it afterwards, so a caller
    // who skips this call will not notice a failed load. After a successful load it does nothing.
    loader.RaiseException();
    EXPECT_THAT(BaseLibelles(), ElementsAre("Loyer", "Don", "Quête", "Vente; gâteaux", "Tombola"));
    EXPECT_EQ(Lines("ID=4")->FieldValue("Montant"), Value(Money::FromCents(1230)));

    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "\"Libelle\";\"Montant\"\r\n\"Bon\";\"1\"\r\n\"Mauvais\";\"beaucoup\"\r\n";
    // The first row would be accepted and the second has an amount that does not convert. The
    // count stays at 5, so the good row is withdrawn along with the bad one.
    loader.ExecuteTable("Ligne", file);
    EXPECT_THROW(loader.RaiseException(), EImportCSV_SQLException);
    EXPECT_EQ(BaseLibelles().size(), 5u);
    loader.ExecuteTable("Inconnue", file);
    EXPECT_ANY_THROW(loader.RaiseException());
    EXPECT_FALSE(connection_->InTransaction()) << "a table that does not open ends the transaction";
    // The name must be that of an existing table as a whole. Text that merely starts with Ligne is
    // refused before it can become part of a statement, and the count below is unchanged.
    for (const char* name :
         {"Inconnue", "Ligne WHERE 1=0 UNION SELECT * FROM Exercice", "Ligne;DROP TABLE Ligne"}) {
        loader.ExecuteTable(name, file);
        try {
            loader.RaiseException();
            ADD_FAILURE() << name;
        } catch (const EImportCSV_SQLException& e) {
            EXPECT_EQ(e.what(), "La table " + std::string(name) + " n'existe pas dans la base.");
        }
    }
    EXPECT_EQ(BaseLibelles().size(), 5u);
}

TEST_P(QueryKindTest, AFailedRefreshLeavesTheControlsEnabled)
{
    auto lines = Lines();
    // Dropping the table under an open dataset makes its next refresh fail. This is an assertion
    // because the rest proves nothing if the drop did not work.
    ASSERT_TRUE(connection_->ExecSQL("DROP TABLE Ligne"));
    EXPECT_ANY_THROW(lines->Refresh());
    EXPECT_FALSE(lines->ControlsDisabled()) << "a grid bound to the dataset would stay frozen";
    EXPECT_FALSE(lines->IsOnUpdate());
}

TEST_P(QueryKindTest, TheDataSetInterfaceSavesCsvWithItsFormatAndFollowsItsMaster)
{
    auto query = CreateQuery(*connection_, "SELECT ID, Libelle, Pointee FROM Ligne WHERE ID=:I", {1});
    query->OnFieldNameWrite = [](std::string& name) { name = name == "Libelle" ? "Intitulé" : name; };
    // The calls below go through the interface, as in code that does not know the concrete class.
    IQDDataSet& data = *query;
    TEncodingCSV format;
    format.SetBooleanValues(true, "Oui");
    format.SetBooleanValues(false, "Non");
    const std::string file = (folder_.path() / "ligne.csv").string();
    data.SaveToCSV(file, &format);
    const std::string written = ardela::testing::TempFolder::Read(file);
    // The options say Windows-1252 unless told otherwise.
    EXPECT_THAT(written, HasSubstr("\"Intitul\xE9\""));
    EXPECT_THAT(written, HasSubstr("\"Loyer\";\"Non\""));
    data.SaveToCSV(file, nullptr);
    EXPECT_THAT(ardela::testing::TempFolder::Read(file), HasSubstr("\"Loyer\";\"false\""));

    EXPECT_EQ(&data.GetFileProvider(), &connection_->FileProvider());
    auto years = CreateView(*connection_, "SELECT ID FROM Exercice ORDER BY ID");
    auto lines = CreateView(*connection_, "SELECT ID, Exercice FROM Ligne");
    IQDDataSet& detail = *lines;
    // Through the interface the detail field is set with SetLinkedFields. The effect is that of a
    // detail table: the lines follow the current year, here on read-only views.
    detail.SetMasterDataSource(years.get());
    detail.SetMasterFields("ID");
    detail.SetLinkedFields("Exercice");
    EXPECT_EQ(detail.GetMasterDataSource(), years.get());
    EXPECT_THAT(Ids(*lines), ElementsAre(1, 2));
    years->Next();
    EXPECT_THAT(Ids(*lines), ElementsAre(3));

    query->ClearParams();
    // ClearParams empties the values but keeps the parameters themselves, since at(0) would throw
    // on an empty list.
    EXPECT_TRUE(query->GetParams().at(0).Value.IsNull());

    TQDMemoryTable memory;
    // A memory table has no connection from which to take a file provider, and it does not support
    // a master. It raises in both cases.
    EXPECT_THROW(memory.GetFileProvider(), EQDConnection);
    EXPECT_THROW(memory.GetMasterDataSource(), foundation::Error);
    EXPECT_THROW(memory.SetMasterDataSource(years.get()), foundation::Error);
}

TEST_P(QueryKindTest, AQueryLoadsCsvThroughItsEvents)
{
    const std::string file = (folder_.path() / "lignes.csv").string();
    std::ofstream(file, std::ios::binary) << "\"Exercice\";\"Libelle\";\"Montant\"\r\n"
                                             "\"1\";\"vente\";\"12,30\"\r\n\"2\";\"tombola\";\"40\"\r\n";
    auto table = CreateTable(*connection_, "Ligne");
    std::vector<std::string> seen;
    // The field handler works on a reference and turns the label into capitals before the row is
    // posted.
    table->OnFieldValue = [](TQDCustomDataSet&, const std::string&, const std::string& field, TFieldType,
                             Value& value) {
        if (field == "Libelle") {
            value = Value(foundation::Majuscule(value.ToText()));
        }
    };
    table->OnBeforePostData = [&](TQDCustomDataSet& dataSet) {
        seen.push_back(dataSet.FieldValue("Libelle").ToText());
    };
    table->LoadFromCSV(file);
    // The row event already sees the capitals, so the field handler has run for the row before
    // OnBeforePostData is called.
    EXPECT_THAT(seen, ElementsAre("VENTE", "TOMBOLA"));
    EXPECT_THAT(BaseLibelles(), ElementsAre("Loyer", "Don", "Quête", "VENTE", "TOMBOLA"));

    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "\"Libelle\";\"Montant\"\r\n\"x\";\"beaucoup\"\r\n";
    // A value that does not convert raises straight from the dataset, whereas TQDLoadFromCSV holds
    // the error until it is asked for.
    EXPECT_THROW(table->LoadFromCSV(file), EImportCSV_SQLException);
}

TEST_P(QueryKindTest, FieldTypesFollowTheColumnsOfTheAnswer)
{
    // The dataset is made by a function so that it is opened only when its case is reached.
    struct Case {
        std::function<std::unique_ptr<TQDCustomDataSet>()> open;
        std::string field;
        TFieldType type;
        int size;
    };
    // Enumeration columns come as texts of width 64 in a view, while a table gives Nature as an
    // integer. A constant or an expression has no column behind it to give a width, so it becomes
    // a memo of size 0.
    const std::vector<Case> cases = {
        {[&] { return CreateView(*connection_, "SELECT Nature, Natures FROM Ligne"); }, "Nature",
         TFieldType::ftWideString, 64},
        {[&] { return CreateView(*connection_, "SELECT Nature, Natures FROM Ligne"); }, "Natures",
         TFieldType::ftWideString, 64},
        {[&] { return CreateQuery(*connection_, "SELECT 'mot' AS Mot"); }, "Mot", TFieldType::ftWideMemo, 0},
        {[&] { return CreateQuery(*connection_, "SELECT Libelle || '' AS Texte FROM Ligne"); }, "Texte",
         TFieldType::ftWideMemo, 0},
    };
    for (const Case& c : cases) {
        const auto dataSet = c.open();
        // A negative index turns into a huge unsigned number in this cast, and at() then throws
        // instead of reading outside the list.
        const TQDFieldDef& def =
            dataSet->FieldDefs().at(static_cast<std::size_t>(dataSet->FieldIndex(c.field)));
        EXPECT_EQ(def.DataType, c.type) << c.field;
        EXPECT_EQ(def.Size, c.size) << c.field;
    }
    EXPECT_EQ(CreateView(*connection_, "SELECT Nature FROM Ligne WHERE ID=1")->FieldValue("Nature"),
              Value("0"));
    // the text of an enumeration goes back into its record
    testing::TSQLLigne ligne;
    ligne.Nature = testing::TNature::naVente;
    ligne.Natures = {testing::TNature::naDon, testing::TNature::naVente};
    // Add returns the new ID, which the view below uses to read back this line alone.
    const TID id = connection_->RestClient()->Add(ligne);
    const auto records =
        CreateView(*connection_, "SELECT ID, Nature, Natures FROM Ligne WHERE ID=:I", {id})->ToObjArray();
    ASSERT_EQ(records.size(), 1u);
    const auto& read = dynamic_cast<const testing::TSQLLigne&>(*records[0]);
    // The view delivers both columns as text. Converting them back must give the same enumeration
    // value, and a set with the members that were put in and no others added.
    EXPECT_EQ(read.Nature, testing::TNature::naVente);
    EXPECT_TRUE(read.Natures.Contains(testing::TNature::naDon));
    EXPECT_FALSE(read.Natures.Contains(testing::TNature::naCotisation));
}

// The last argument names each instance after its kind, so reports show Local and Http instead of
// numbers.
INSTANTIATE_TEST_SUITE_P(Kinds, QueryKindTest,
                         ::testing::Values(Kind{"Local", LocalKind}, Kind{"Http", HttpKind}),
                         [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(QueryValidation, TheCurrentRowGoesThroughTheFiltersAndValidatorsOfItsTable)
{
    ardela::testing::TempFolder folder;
    auto connection = TQDConnection::CreateLocal((folder.path() / "membres.s3db").string());
    // The model holds only the two classes used here, so any other table name is unknown to it.
    connection->Model = std::make_shared<const TSQLModel>(
        std::vector<const ClassDescriptor*>{&TSQLRecordTableDeleted::StaticClass(),
                                            &TSQLFamille::StaticClass()},
        "root");
    connection->Connect();
    // The first address is acceptable only once the filters have removed its spaces. The second
    // fails validation whatever is trimmed. Both are stored, so adding a record does not check
    // them.
    for (const char* courriel : {" jean. dupont@exemple.fr ", "pas une adresse"}) {
        TSQLFamille famille;
        famille.Intitule = "Famille"; // required
        famille.CourrielFacturation = courriel;
        connection->RestClient()->Add(famille);
    }
    const auto query =
        CreateQuery(*connection, "SELECT ID, Intitule, CourrielFacturation FROM Famille ORDER BY ID");

    // The old text shows that a successful check clears the message.
    std::string message = "ancien";
    EXPECT_TRUE(query->FiltrerValiderRecord("Famille", message, true));
    EXPECT_EQ(message, "");
    query->Next();
    // With false the refusal is reported through the result and the message. With true, as in the
    // call further down, the same refusal raises an exception.
    EXPECT_FALSE(query->FiltrerValiderRecord("Famille", message, false));
    EXPECT_FALSE(message.empty());
    EXPECT_THROW(query->FiltrerValiderRecord("Famille", message, true), EUtil_DB_SQL_Exception);
    query->Edit();
    query->SetFieldValue("CourrielFacturation", "paul@exemple.fr");
    EXPECT_TRUE(query->FiltrerValiderRecord("Famille", message, false)); // the edit buffer is checked
    query->Cancel();

    const auto empty = CreateQuery(*connection, "SELECT ID, CourrielFacturation FROM Famille WHERE ID < 0");
    // With no current row there is nothing to check, so the answer is true even though the message
    // was filled before.
    EXPECT_TRUE(empty->FiltrerValiderRecord("Famille", message, true));
    // Inserting gives the empty dataset a row in its edit buffer, and from then on the check has
    // something to refuse.
    empty->Insert();
    empty->SetFieldValue("CourrielFacturation", "nulle part");
    EXPECT_FALSE(empty->FiltrerValiderRecord("Famille", message, false));
    // A table missing from the model is a mistake of the caller, so it raises even when false asks
    // for a quiet check.
    EXPECT_THROW(empty->FiltrerValiderRecord("Absente", message, false), EQDConnection);
}

} // namespace
} // namespace ardela::data
