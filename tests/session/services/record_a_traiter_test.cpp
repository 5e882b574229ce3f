// The job and payload records as the client builds them.
#include "session/services/record_a_traiter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

TEST(RecordATraiter, TheJobJsonLeavesOutDefaultMembers)
{
    TSQL_MailingArDeLa payload;
    payload.SUIDBase = "B1";
    payload.IDMailing = 12;
    EXPECT_EQ(payload.SUIDSuivi(), "B1_12");
    payload.EnvoyerUniquementExpediteur = true;
    EXPECT_EQ(JsonSansDefauts(payload).dump(),
              R"({"SUIDBase":"B1","IDMailing":12,"EnvoyerUniquementExpediteur":true})");

    TSQLATraiter job;
    job.TypeTraitement = TTypeTraitement::ttt_Script;
    job.NbLancement = 2;
    EXPECT_EQ(JsonSansDefauts(job).dump(), R"({"TypeTraitement":4,"NbLancement":2})");
    TSQLATraiter back;
    back.FromJson(JsonSansDefauts(job));
    EXPECT_EQ(back.TypeTraitement, TTypeTraitement::ttt_Script);
    EXPECT_EQ(back.NbLancement, 2);
}

TEST(RecordATraiter, AddLogPutsTheNewestEntryFirst)
{
    TSQLATraiter job;
    job.AddLog("info", "premier");
    job.AddLog("erreur", "second");
    const auto second = job.Log.find("<erreur>");
    const auto first = job.Log.find("<info>");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    EXPECT_LT(second, first);
    EXPECT_TRUE(job.Log.ends_with(" : premier</info>"));
    EXPECT_NE(job.Log.find(" : second</erreur><info>"), std::string::npos);
}

} // namespace
} // namespace ardela::session
