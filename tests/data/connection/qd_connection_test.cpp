/*
 * Checks the connection, mostly over a local SQLite base with the ledger model: the kinds it can
 * be created as, nested transactions, placeholders, single values and aggregates, schema
 * statements and script files. The fixture opens a new base for each test and adds rows through
 * the ORM client, and the tests read them back with SQL on the same connection. The model is set
 * before connecting, and disconnecting clears it again.
 */
#include "data/connection/qd_connection.h"

#include "data/errors/qd_exceptions.h"
#include "testing/data/orm_test_records.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using namespace ardela::data::testing;
using foundation::Money;
using foundation::Value;

class QDConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection_ = TQDConnection::CreateLocal((folder_.path() / "base.s3db").string());
        connection_->Model = LedgerModel();
        connection_->Connect();
    }

    // The amount is given in raw Money units of one ten-thousandth, so 1000 is 0.1 and -12345 is
    // -1.2345. The base numbers the rows from 1, and tests rely on these IDs.
    void AddLigne(const std::string& libelle, std::int64_t raw)
    {
        TSQLLigne ligne;
        ligne.Libelle = libelle;
        ligne.Montant = Money::FromRaw(raw);
        connection_->RestClient()->Add(ligne);
    }

    int Rows() { return connection_->TableRecordCount("Ligne", ""); }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<TQDConnection> connection_;
};

TEST(QDConnectionCreateTest, TakesOnlyTheTwoOrmKinds)
{
    EXPECT_THROW(TQDConnection::CreateDirect(TProtocol::mysql, 0, "b", "", "", ""), EQDConnection);
    const auto https = TQDConnection::CreateDirect(TProtocol::SynopseHTTP, 443, "b", "p", "u", "h");
    EXPECT_TRUE(https->HTTPS);
    EXPECT_EQ(https->Port, 443);
    const auto keep = TQDConnection::CreateDirect(TProtocol::SynopseHTTP, -1, "b", "p", "u", "h");
    EXPECT_EQ(keep->Port, 0);
    EXPECT_FALSE(keep->HTTPS);
}

TEST(QDConnectionCreateTest, AMissingFolderIsAnError)
{
    ardela::testing::TempFolder folder;
    // Creating the connection succeeds even with a bad path; the missing folder shows at Connect,
    // which throws and leaves the connection closed.
    auto connection = TQDConnection::CreateLocal((folder.path() / "nowhere" / "base.s3db").string());
    EXPECT_THROW(connection->Connect(), EQDConnection);
    EXPECT_FALSE(connection->Connected());
}

TEST_F(QDConnectionTest, CountsNestedTransactionsOnlyTheOutermostReachesTheBase)
{
    // The depth goes to 2, and the inner Commit lowers it to 1 while the base keeps its
    // transaction open; the outer one brings it to 0 and commits the row.
    connection_->StartTransaction();
    connection_->StartTransaction();
    AddLigne("a", 1);
    connection_->Commit();
    EXPECT_TRUE(connection_->InTransaction());
    EXPECT_TRUE(connection_->RestClient()->InTransaction()) << "the inner commit must not reach the base";
    connection_->Commit();
    EXPECT_FALSE(connection_->RestClient()->InTransaction());
    EXPECT_EQ(Rows(), 1);

    connection_->StartTransaction();
    connection_->StartTransaction();
    AddLigne("b", 1);
    connection_->Rollback(); // the inner rollback only lowers the depth
    EXPECT_TRUE(connection_->RestClient()->InTransaction());
    connection_->Rollback();
    EXPECT_EQ(Rows(), 1);

    // Once the depth is back to 0, a surplus Commit must not take it below, or the count would no
    // longer match the transaction in the base.
    connection_->StartTransaction();
    connection_->Rollback();
    connection_->Commit(); // nothing open any more: does nothing
    EXPECT_FALSE(connection_->InTransaction());
    EXPECT_FALSE(connection_->isLocked());
}

TEST_F(QDConnectionTest, InlinesPlaceholdersWithTheirValues)
{
    TQDParams params;
    // Five names are found: the colon in '10:30' stands inside a quoted text and starts none.
    TQDConnection::ParseParams("a=:d and b=:t and c=:n and e=:b and f='10:30' and g=:z", params);
    ASSERT_EQ(params.size(), 5u);
    params[0].Value = Value(foundation::EncodeDateTime(2024, 3, 15, 10, 30, 0, 0));
    params[1].Value = Value("l'an");
    params[2].Value = Value::Null();
    params[3].Value = Value(true);
    params[4].Value = Value(Money::FromRaw(-12345));
    // Values go in as literals between :( and ): with the time of day cut from the date, the quote
    // doubled and true written as 1. A name without a parameter, such as :inconnu, stays as
    // written.
    EXPECT_EQ(
        TQDConnection::ParamsToSQL("a=:d and b=:t and c=:n and e=:b and f='10:30' and g=:z and h=:inconnu",
                                   params),
        "a=:('2024-03-15'): and b=:('l''an'): and c=:(null): and e=:(1): and f='10:30' and g=:(-1.2345): and "
        "h=:inconnu");
    // An unset date gives an empty text, not null.
    params[0].Value = Value(foundation::TDateTime());
    EXPECT_EQ(TQDConnection::ParamsToSQL("a=:d", params), "a=:(''):");
    EXPECT_EQ(connection_->PrepareSQL("Libelle like '%x%' and Pointee=:p", {Value(true)}),
              "Libelle like '%x%' and Pointee=:(1):");
}

TEST_F(QDConnectionTest, ReadsValuesInTheTypeOfTheDefault)
{
    // The first text has a decimal comma and must read as 12.5 when the default is a double. The
    // second is the word null, which counts as no value, so the default 3 comes back. A missing
    // row or a text such as 'abc' that does not convert gives the default too; without a default,
    // a missing row gives null.
    AddLigne("12,5", 1);
    AddLigne("null", 2);
    EXPECT_TRUE(connection_->ValueFromSQL("SELECT Libelle FROM Ligne WHERE ID=99").IsNull());
    EXPECT_EQ(connection_->ValueFromSQL("SELECT Libelle FROM Ligne WHERE ID=99", {}, Value(7)).ToInt64(), 7);
    EXPECT_EQ(connection_->ValueFromSQL("SELECT Libelle FROM Ligne WHERE ID=:id", {Value(1)}, Value(0.0))
                  .ToDouble(),
              12.5);
    EXPECT_EQ(connection_->ValueFromSQL("SELECT '12.5'", {}, Value(0.0)).ToDouble(), 12.5);
    EXPECT_EQ(connection_->ValueFromSQL("SELECT Libelle FROM Ligne WHERE ID=2", {}, Value(3)).ToInt64(), 3);
    EXPECT_EQ(connection_->ValueFromSQL("SELECT 'abc'", {}, Value(4)).ToInt64(), 4);
}

TEST_F(QDConnectionTest, AggregatesMaxMinCountAndExactSums)
{
    // An empty table gives -1 unless the last argument names another result, here 0; a sum over no
    // rows is zero money.
    EXPECT_EQ(connection_->MaxValue("Ligne", "ID"), -1);
    EXPECT_EQ(connection_->MaxValue("Ligne", "ID", {}, {}, 0), 0);
    EXPECT_EQ(connection_->SUM("Montant", "Ligne"), Money());
    // 0.1 + 0.2 a million times would drift through doubles
    connection_->StartTransaction();
    // A thousand rows of 0.1 and a thousand of 0.2 add up to raw 3000000, which is 300 exactly.
    // The 2000 rows also fix the highest ID expected below.
    for (int i = 0; i < 1000; ++i) {
        AddLigne("x", 1000);
        AddLigne("y", 2000);
    }
    connection_->Commit();
    EXPECT_EQ(connection_->SUM("Montant", "Ligne"), Money::FromRaw(3000000));
    EXPECT_EQ(connection_->SUM("Montant", "Ligne", "Libelle=:l", {Value("y")}), Money::FromRaw(2000000));
    EXPECT_EQ(connection_->MaxValue("Ligne", "ID"), 2000);
    EXPECT_EQ(connection_->MinValue("Ligne", "ID"), 1);
    EXPECT_EQ(connection_->Count("*", "Ligne", "Libelle=:l", {Value("x")}), 1000);
    EXPECT_EQ(connection_->CountSQL("SELECT ID FROM Ligne WHERE ID < :n", {Value(11)}), 10);
}

TEST_F(QDConnectionTest, RunsStatementsThroughTheLocalDialect)
{
    // The table is empty, so true means that the statement ran, not that it changed a row.
    EXPECT_TRUE(connection_->ExecSQL("UPDATE Ligne SET Libelle=:l", {Value("z")}));
    try {
        connection_->ExecSQL("UPDATE nowhere SET a=1");
        FAIL();
    } catch (const EQDConnection& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(
            "\"TQDSynopseStatementLocal.ExecSQL (unité Util_DB_Synopse)\" : ERREUR \r     Erreur 1 : "))
            << e.what();
    }
    EXPECT_TRUE(connection_->TableExist("LIGNE"));
    EXPECT_FALSE(connection_->TableExist("Nowhere"));
    connection_->ExecSQL("CREATE VIEW vLigne AS SELECT ID FROM Ligne");
    EXPECT_TRUE(connection_->ViewExist("vligne"));
    std::vector<std::string> all;
    connection_->ListeTableAndView(all, false);
    EXPECT_EQ(all, (std::vector<std::string>{"Exercice", "Ligne", "TableDeleted", "vLigne"}));
    EXPECT_EQ(connection_->QDStatement().GetCreateTable("nowhere"), "");
    EXPECT_TRUE(connection_->QDStatement().GetCreateTable("ligne").starts_with("CREATE TABLE Ligne("));
    // The second call finds no view and must still return quietly.
    connection_->DropView("vLigne", true);
    connection_->DropView("vLigne", true);
    EXPECT_FALSE(connection_->ViewExist("vLigne"));
    connection_->ExecSQL("CREATE TABLE \"a'b\" (x)");
    connection_->DropTable("a'b", true); // quoted whatever the name holds
    EXPECT_FALSE(connection_->TableExist("a'b"));
    EXPECT_EQ(connection_->BoolToStr(true), "1");
    EXPECT_EQ(connection_->CreateIQDQuery()->GetConnection(), connection_.get());
}

TEST_F(QDConnectionTest, DisconnectReleasesTheModel)
{
    connection_->Disconnect();
    EXPECT_FALSE(connection_->Connected());
    EXPECT_EQ(connection_->Model, nullptr);
    EXPECT_THROW(connection_->ValueFromSQL("SELECT 1"), EQDConnection);
}

} // namespace
} // namespace ardela::data

namespace ardela::data {
namespace {

TEST_F(QDConnectionTest, RunsAScriptFileReadByTheFoundationsRule)
{
    // The bytes E9 are not valid UTF-8 here, so the reader has to take the file as ANSI; the text
    // read back is then "été" in UTF-8.
    const auto script = folder_.Write("script.sql", "UPDATE Ligne SET Libelle='\xE9t\xE9';"); // ANSI
    AddLigne("x", 1);
    EXPECT_TRUE(connection_->ExecSQLFileDirect(script.string()));
    EXPECT_EQ(connection_->ValueFromSQL("SELECT Libelle FROM Ligne").ToText(), "été");
    try {
        connection_->ExecSQLFileDirect((folder_.path() / "absent.sql").string());
        FAIL();
    } catch (const EUtil_DB_CommunException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "\"QDConnectionCustom.ExecSQLFileDirect (unité Util_DB_Commun)\" : Fichier \"" +
                      (folder_.path() / "absent.sql").string() + "\" introuvable");
    }
}

} // namespace
} // namespace ardela::data
