// The connection as the screens and engines hold it, through the abstract connection, on the
// in-process kind and on the stand-in server.
#include "data/connection/qd_connection.h"
#include "data/connection/qd_exceptions.h"
#include "testing/data/orm_test_records.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using namespace ardela::data::testing;
using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::Value;
using ::testing::ElementsAre;

enum class Kind { Local, Http };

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
        for (const char* libelle : {"Loyer", "Don", "Quête"}) {
            TSQLLigne ligne = Ligne(year, libelle, 100);
            connection_->RestClient()->Add(ligne);
        }
    }

    TQDConnectionCustom& Custom() { return *connection_; }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<StandinFixture> standin_;
    std::unique_ptr<TQDConnection> connection_;
};

TEST_P(ConnectionContractTest, QuotesAndFormatsThroughTheAbstractConnection)
{
    struct Case {
        std::string value;
        std::string quoted;
    };
    for (const Case& c : {Case{"", "''"}, Case{"abc", "'abc'"}, Case{"l'été''", "'l''été'''''"}}) {
        EXPECT_EQ(Custom().Quote(c.value), c.quoted) << c.value;
        EXPECT_EQ(Custom().EscapeString(c.value), c.quoted) << c.value;
    }
    const auto moment = EncodeDateTime(2024, 3, 15, 10, 30, 5, 0);
    EXPECT_EQ(Custom().FormatDateTime(moment), "2024-03-15");
    EXPECT_EQ(Custom().FormatDateTime(foundation::TDateTime()), "");
    EXPECT_EQ(Custom().FormatDate(moment), "2024-03-15");
    EXPECT_EQ(Custom().FormatTime(moment), "T10:30:05");
    EXPECT_EQ(Custom().FormatTime(EncodeDate(2024, 3, 15)), "");
    try {
        Custom().EncodeString("x");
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
    std::vector<std::string> strings = {"déjà"};
    Custom().StringsFromSql("SELECT Libelle FROM Ligne WHERE Libelle <> :L ORDER BY ID", {Value("Don")},
                            strings);
    EXPECT_THAT(strings, ElementsAre("déjà", "Loyer", "Quête"));

    // a value that looks like SQL stays a value
    Custom().DeleteFromTable("Ligne", "Libelle=:L", {Value("x' OR 1=1 --")});
    EXPECT_EQ(Custom().TableRecordCount("Ligne", ""), 3);
    Custom().DeleteFromTable("Ligne", "Libelle=:L", {Value("Don")});
    EXPECT_EQ(Custom().TableRecordCount("Ligne", ""), 2);
    EXPECT_THROW(Custom().EmptyTable("Ligne", ""), EQDConnection) << "an empty condition would empty it";
    EXPECT_THROW(Custom().DeleteFromTable("Absente", "ID=1", {}), EQDConnection);
    EXPECT_EQ(Custom().TableRecordCount("Ligne", ""), 2);
}

TEST_P(ConnectionContractTest, AQueryWithoutRowsSetsTheValueToNull)
{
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
        const auto asked = standin_->CallsTo("TimeStamp").size();
        EXPECT_TRUE(Custom().Connected());
        EXPECT_EQ(standin_->CallsTo("TimeStamp").size(), asked + 1) << "each reading asks the clock";
        standin_->server.InjectFault("/ledger/TimeStamp", {.Status = 503});
        EXPECT_FALSE(Custom().Connected());
    }
    connection_->Disconnect();
    EXPECT_FALSE(Custom().Connected());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConnectionContractTest, ::testing::Values(Kind::Local, Kind::Http),
                         [](const auto& caseInfo) {
                             return caseInfo.param == Kind::Local ? "Local" : "Http";
                         });

} // namespace
} // namespace ardela::data
