#include "data/connection/qd_session.h"

#include "data/connection/qd_connection.h"
#include "data/errors/qd_exceptions.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

struct DecodeCase {
    const char* url;
    bool valid;
    const char* user;
    const char* host;
    int port;
};

class DecodeURLTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeURLTest, SplitsServerURLs)
{
    const auto& c = GetParam();
    const auto decoded = TQDSession::DecodeURL(c.url);
    ASSERT_EQ(decoded.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(decoded->User, c.user);
        EXPECT_EQ(decoded->HostName, c.host);
        EXPECT_EQ(decoded->Port, c.port);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeURLTest,
                         ::testing::Values(DecodeCase{"SynopseHTTP://u:p@h:8080/", true, "u", "h", 8080},
                                           DecodeCase{"SynopseHTTP://u:p@h:80a", true, "u", "h", 0},
                                           DecodeCase{"SynopseHTTP://u:ph:8080/", false, "", "", 0},
                                           DecodeCase{"SynopseHTTP://up@h:8080/", false, "", "", 0},
                                           DecodeCase{"SynopseHTTP://u:p@h8080/", false, "", "", 0},
                                           DecodeCase{"SynopseHTTP://:p@h:1/", false, "", "", 0},
                                           DecodeCase{"://u:p@h:1/", false, "", "", 0},
                                           DecodeCase{"nowhere", false, "", "", 0}));

TEST(QDSessionTest, FileURLsNeedAnExistingFolder)
{
    ardela::testing::TempFolder folder;
    const std::string path = folder.str() + "/";
    EXPECT_TRUE(TQDSession::ValideURL("SynopseLocal://" + path));
    EXPECT_FALSE(TQDSession::ValideURL("SynopseLocal://" + path + "typo/"));
    TQDSession session;
    EXPECT_THROW(session.SetUrl("SynopseLocal://" + path + "typo/"), EQDSession);
    EXPECT_THROW(session.SetUrl("SynopseLocal://" + path + std::string(5000, 'x')), EQDSession);
    session.SetUrl("SynopseLocal://" + path);
    session.Properties = {"a=1", "b"};
    EXPECT_EQ(session.url(), "SynopseLocal://" + path + "?properties=a=1|b");
}

TEST(QDSessionTest, ASessionWithPropertiesLoadsBackAsSaved)
{
    ardela::testing::TempFolder folder;
    for (const std::string& url :
         {"SynopseLocal://" + folder.str() + "/", std::string("SynopseHTTP://u:@h:8080/")}) {
        TQDSession session;
        session.SetUrl(url);
        // Empty entries too: the first one lost its bar on the way out.
        for (const std::vector<std::string>& properties :
             {std::vector<std::string>{"a=1", "b"}, {"", ""}, {"", "a=1", ""}}) {
            session.Properties = properties;
            std::vector<std::string> text;
            session.SaveToString(text);
            TQDSession copy;
            copy.LoadFromString(text);
            EXPECT_EQ(copy.url(), session.url());
            EXPECT_EQ(copy.Port, session.Port);
            EXPECT_EQ(copy.Properties, properties);
        }
    }
}

TEST(QDSessionTest, TheURLNeverCarriesThePassword)
{
    TQDSession session;
    session.SetUrl("SynopseHTTP://jean%20dupont:s%C3%A9cret@serveur:8080/");
    EXPECT_EQ(session.User, "jean dupont");
    EXPECT_EQ(session.Password, "sécret");
    EXPECT_EQ(session.url(), "SynopseHTTP://jean%20dupont:@serveur:8080/");
    std::vector<std::string> text;
    session.HTTPS = true;
    session.Nom = "Prod";
    session.SaveToString(text);
    for (const auto& line : text) {
        EXPECT_EQ(line.find("cret"), std::string::npos) << line;
    }
    for (const char* url : {"SynopseHTTP://u:motdepasse@h8080/", "SynopseHTTP://u:mot@depasse@h8080/"}) {
        try {
            session.SetUrl(url);
            FAIL() << url;
        } catch (const EQDSession& e) {
            EXPECT_EQ(std::string(e.what()).find("passe"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("@h8080/"), std::string::npos) << e.what();
        }
    }
    TQDSession copy;
    copy.LoadFromString(text);
    EXPECT_EQ(copy.Nom, "Prod");
    EXPECT_TRUE(copy.HTTPS);
    EXPECT_EQ(copy.Version, 0);
    EXPECT_EQ(copy.Password, "");
}

TEST(QDSessionTest, NamesAndConnectsLocalBases)
{
    ardela::testing::TempFolder folder;
    TQDSession session;
    session.SetUrl("SynopseLocal://" + folder.str() + "/");
    EXPECT_EQ(session.RealBaseName("Compta"), folder.str() + "/Compta.S3DB");
    EXPECT_EQ(session.RealBaseName("Compta.db"), folder.str() + "/Compta.S3DB");
    EXPECT_FALSE(session.BaseExists("Compta"));
    auto connection = session.ConnectTo("Compta", true);
    EXPECT_TRUE(connection->Connected());
    EXPECT_TRUE(session.BaseExists("Compta"));
    EXPECT_TRUE(connection->CanDisconnect());
    EXPECT_EQ(static_cast<TQDConnection&>(*connection).Session(), &session);

    TQDSession http;
    http.Protocol = TProtocol::SynopseHTTP;
    EXPECT_TRUE(http.BaseExists("x"));
    http.Protocol = TProtocol::interne;
    EXPECT_FALSE(http.BaseExists("x"));
}

TEST(QDSessionTest, ConnectionsForgetADestroyedSession)
{
    ardela::testing::TempFolder folder;
    std::unique_ptr<TQDConnectionCustom> connection;
    {
        TQDSession session;
        session.SetUrl("SynopseLocal://" + folder.str() + "/");
        connection = session.ConnectTo("B", false);
    }
    EXPECT_EQ(static_cast<TQDConnection&>(*connection).Session(), nullptr);
    EXPECT_TRUE(connection->CanDisconnect());
}

TEST(QDSessionTest, AFailedConnectionIsWrapped)
{
    ardela::testing::TempFolder folder;
    TQDSession session;
    session.SetUrl("SynopseLocal://" + folder.str() + "/");
    session.SetCheminBase(folder.str() + "/removed/");
    try {
        session.ConnectTo("B", true);
        FAIL();
    } catch (const EQDSession& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Impossible de se connecter (EQDSession:Impossible de créer la base de donnée B)");
    }
}

TEST(QDSessionManagerTest, KeepsSessionsByName)
{
    ardela::testing::TempFolder folder;
    TQDSessionManager manager;
    int changes = 0;
    manager.OnChange = [&](TQDSessionManager&) { ++changes; };
    EXPECT_EQ(manager.Add("bad", "SynopseHTTP://nohost", ""), nullptr);
    auto* first = manager.Add("Serveur", "SynopseHTTP://u:p@h:1/", "premier");
    manager.Add("serveur", "SynopseLocal://" + folder.str() + "/", "second");
    EXPECT_EQ(manager.Count(), 2u);
    EXPECT_EQ(manager.Find("SERVEUR"), first);
    EXPECT_EQ(manager.GetCountProtocol(TProtocol::SynopseLocal), 1);
    EXPECT_EQ(changes, 2);

    std::vector<std::vector<std::string>> saved;
    manager.SaveToStrings(saved);
    TQDSessionManager loaded;
    loaded.OnChange = [&](TQDSessionManager&) { ++changes; };
    changes = 0;
    loaded.LoadFromStrings(saved);
    EXPECT_EQ(changes, 1) << "one load is one change";
    ASSERT_EQ(loaded.Count(), 2u);
    EXPECT_EQ(loaded.GetSession(0).Description, "premier");
    EXPECT_EQ(loaded.GetSession(0).HostName, "h");
    manager.Delete("serveur");
    EXPECT_EQ(manager.Count(), 1u);
    EXPECT_EQ(manager.GetSession(0).Description, "second");
}

TEST(QDSessionManagerTest, AFailedLoadIsStillOneChange)
{
    TQDSessionManager manager;
    int changes = 0;
    manager.OnChange = [&](TQDSessionManager&) { ++changes; };
    // The URL decodes, but names no protocol: the session refuses it.
    EXPECT_THROW(manager.LoadFromStrings(
                     {{"NAME=A", "URL=SynopseHTTP://u:p@h:1/"}, {"NAME=B", "URL=inconnu://u:p@h:1/"}}),
                 EQDSession);
    EXPECT_EQ(changes, 1);
    manager.Add("C", "SynopseHTTP://u:p@h:2/", "");
    EXPECT_EQ(changes, 2) << "the manager must not stay in its update";
}

} // namespace
} // namespace ardela::data
