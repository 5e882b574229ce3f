// The job and payload records as the client builds them, and the queuing of a job on the
// server's side.
#include "session/services/record_a_traiter.h"

#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

// Shows the short form in which jobs are queued, and that it can be read back without loss.
TEST(RecordATraiter, TheJobJsonLeavesOutDefaultMembers)
{
    TSQL_MailingArDeLa payload;
    payload.SUIDBase = "B1";
    payload.IDMailing = 12;
    // The tracking key joins the base and the mailing by an underscore: "B1" and 12 give "B1_12".
    EXPECT_EQ(payload.SUIDSuivi(), "B1_12");
    payload.EnvoyerUniquementExpediteur = true;
    EXPECT_EQ(JsonSansDefauts(payload).dump(),
              R"({"SUIDBase":"B1","IDMailing":12,"EnvoyerUniquementExpediteur":true})");

    TSQLATraiter job;
    job.TypeTraitement = TTypeTraitement::ttt_Script;
    job.NbLancement = 2;
    EXPECT_EQ(JsonSansDefauts(job).dump(), R"({"TypeTraitement":4,"NbLancement":2})");
    TSQLATraiter back;
    // Members missing from the JSON keep the defaults of a fresh record, which is why leaving them
    // out loses nothing.
    back.FromJson(JsonSansDefauts(job));
    EXPECT_EQ(back.TypeTraitement, TTypeTraitement::ttt_Script);
    EXPECT_EQ(back.NbLancement, 2);
}

TEST(RecordATraiter, AddLogPutsTheNewestEntryFirst)
{
    TSQLATraiter job;
    job.AddLog("info", "premier");
    job.AddLog("erreur", "second");
    // The entries are found by their opening tags because the text between the tag and " : " is
    // not fixed by the test. The later entry must have the smaller position.
    const auto second = job.Log.find("<erreur>");
    const auto first = job.Log.find("<info>");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(second, first);
    EXPECT_TRUE(job.Log.ends_with(" : premier</info>"));
    EXPECT_NE(job.Log.find(" : second</erreur><info>"), std::string::npos);
}

// A store on a file of its own, with a model of one table. The folder is declared first because
// the store's path is taken from it and the file must be closed before the folder goes.
class ATraiterStore : public ::testing::Test {
protected:
    ATraiterStore()
        : store_((folder_.path() / "vkr.s3db").string(),
                 std::make_shared<const data::TSQLModel>(
                     std::vector<const data::ClassDescriptor*>{&TSQLATraiter::StaticClass()}, "root"))
    {
        store_.CreateMissingTables();
    }

    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal store_;
};

TEST_F(ATraiterStore, AddQueuesAJobDueFirstAndNextAtTheGivenTime)
{
    TID id = 0;
    // The new row's ID comes back through the last argument. The row is then read from the store,
    // so the checks cover what was saved: one given time in both due dates, and neutral values for
    // what the caller did not pass.
    ASSERT_TRUE(TSQLATraiter::Add(store_, TTypeTraitement::ttt_TestIntegrite,
                                  foundation::EncodeDateTime(2024, 3, 5, 10, 0, 0, 0), "r@x.fr",
                                  R"({"SUIDBase":"B1"})", &id));
    ASSERT_GT(id, 0);
    TSQLATraiter job;
    ASSERT_TRUE(store_.Retrieve(id, job));
    const auto row = job.ToJson();
    const std::vector<std::pair<std::string, nlohmann::ordered_json>> fields = {
        {"TypeTraitement", 3},
        {"PremiereEcheance", "2024-03-05T10:00:00"},
        {"ProchaineEcheance", "2024-03-05T10:00:00"},
        {"FinDeTraitement", ""},
        {"Demandeur", "r@x.fr"},
        {"JSon", R"({"SUIDBase":"B1"})"},
        {"Arrete", false},
        {"EnCours", false},
        {"NbLancement", 0},
        {"Titre", ""},
        {"Log", ""},
    };
    for (const auto& [name, value] : fields) {
        EXPECT_EQ(row.at(name), value) << name;
    }
}

TEST_F(ATraiterStore, AJobTheStoreRefusesAnswersFalse)
{
    // The trigger makes SQLite abort each insertion into this table. Add must turn that into
    // false, leave the ID at 0 and keep no row.
    store_.DB().Execute(
        "CREATE TRIGGER refus BEFORE INSERT ON ATraiter BEGIN SELECT RAISE(ABORT, 'refusé'); END");
    TID id = 0;
    EXPECT_FALSE(
        TSQLATraiter::Add(store_, TTypeTraitement::ttt_Script, foundation::Now(), "alice", "{}", &id));
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(store_.RetrieveList(TSQLATraiter::StaticClass(), {}, {}).empty());
}

} // namespace
} // namespace ardela::session
