/*
 * Covers the saved list of servers with their logins, and the parser of server addresses. A
 * TServerList is filled in memory, written as JSON into a temporary folder and loaded back, its
 * passwords enciphered under the key of the connection settings. Those settings are shared by the
 * whole process, so the fixture installs a key before a test and clears it afterwards. The address
 * test runs without the fixture, as ParseServerAddress is given just the string.
 */
#include "session/login/server_list.h"

#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <utility>

namespace ardela::session {
namespace {

// The key has 63 characters because SetReglagesConnexion refuses one of 62, as
// TheSettingsAreChecked shows.
const std::string kKey(63, 'k');

// Settings with the key and the online address only.
TReglagesConnexion Reglages(std::string cle, std::string adresse = {})
{
    TReglagesConnexion reglages;
    reglages.CleConnexion = std::move(cle);
    reglages.AdresseServeurEnLigne = std::move(adresse);
    return reglages;
}

class ServerListTest : public ::testing::Test {
protected:
    void SetUp() override { SetReglagesConnexion(Reglages(kKey, "https://bases.example.org")); }
    // Without this reset the key and the online address would leak into the next test of the same
    // process.
    void TearDown() override { SetReglagesConnexion({}); }

    // This gives a path only; the file does not exist until a test saves to it, which the tests of
    // a missing file rely on.
    std::string File() const { return (folder_.path() / "Serveurs.json").string(); }
    std::string Read() const
    {
        std::ifstream file(File(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static std::vector<std::string> Emails(const TServer& server)
    {
        std::vector<std::string> emails;
        server.LoginsToStrings(emails);
        return emails;
    }

    testing::TempFolder folder_;
};

TEST_F(ServerListTest, SavingThenLoadingGivesTheSameList)
{
    TServerList list;
    list.LastServer = "Test";
    TServer& test = list.Add("Test", "https://test.example.org:8443/root");
    TLogin& a = test.AddLogins("a@asso.fr");
    a.Password = "secret é";
    a.Base = "Demo Association";
    test.AddLogins("b@asso.fr").Base = "Autre";
    list.Add("Vide", "http://10.0.0.1");
    list.SaveToJSON(File());

    const std::string text = Read();
    EXPECT_EQ(text.find("secret"), std::string::npos) << "the clear password is never written";
    EXPECT_NE(text.find("\n  \"LastServer\""), std::string::npos) << "indented: " << text;
    // The ordered variant keeps the members as they stand in the file. The plain json type sorts
    // its keys, so begin() would give "LastServer" whatever was written first.
    const auto json = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(json.begin().key(), "Version");
    EXPECT_EQ(json["Version"], 1);
    const auto& logins = json["Servers"][0]["Logins"];
    EXPECT_EQ(logins[0]["Email"], "b@asso.fr");
    EXPECT_EQ(logins[0]["EncryptPassword"], "") << "a login without password";
    EXPECT_NE(logins[1]["EncryptPassword"], "");
    struct stat info {};
    ASSERT_EQ(stat(File().c_str(), &info), 0);
    // The mask keeps the nine permission bits: 0600 means the owner reads and writes, and group
    // and others have no access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    TServerList loaded;
    loaded.LoadFromJSON(File());
    EXPECT_EQ(loaded.Version, 1);
    EXPECT_EQ(loaded.LastServer, "Test");
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetServer(0)->URI, "https://test.example.org:8443/root");
    EXPECT_EQ(Emails(*loaded.GetServer("Test")), (std::vector<std::string>{"b@asso.fr", "a@asso.fr"}));
    EXPECT_EQ(loaded.GetServer("Test")->Logins[1]->Password, "secret é");
    EXPECT_EQ(loaded.GetServer("Test")->Logins[1]->Base, "Demo Association");
    EXPECT_EQ(loaded.GetServer("Test")->Logins[0]->Password, "");
    EXPECT_TRUE(Emails(*loaded.GetServer("Vide")).empty());
    // A search by name is case sensitive and gives null when nothing matches. An index past the
    // end, here 2 for two servers, gives null as well.
    EXPECT_EQ(loaded.GetServer("test"), nullptr);
    EXPECT_EQ(loaded.GetServer(2), nullptr);

    // Under another key the passwords are gone, the rest stays.
    SetReglagesConnexion(Reglages(std::string(63, 'z')));
    // The file is unchanged; the key in force at the time of loading decides whether its passwords
    // can be read.
    loaded.LoadFromJSON(File());
    EXPECT_EQ(loaded.GetServer("Test")->Logins[1]->Password, "");
    EXPECT_EQ(loaded.GetServer("Test")->Logins[1]->Base, "Demo Association");
}

TEST_F(ServerListTest, FilesThatDoNotReadGiveAnEmptyList)
{
    // This server list is well formed, so in the cases that use it the version alone makes the
    // text unreadable: absent, 0, a string, or 1.5.
    const std::string server = R"([{"Name":"S","URI":"https://h","Logins":[]}])";
    for (const std::string& text : std::vector<std::string>{
             "",
             "pas du json",
             "[1]",
             R"({"Servers":)" + server + "}",
             R"({"Version":0,"Servers":)" + server + "}",
             R"({"Version":"1","Servers":)" + server + "}",
             R"({"Version":1.5,"Servers":)" + server + "}",
             R"({"Version":1,"Servers":{"Name":"S"}})",
             R"({"Version":1,"Servers":[{"Name":3}]})",
             R"({"Version":1,"Servers":[{"Name":"S","Logins":[{"Email":null}]}]})",
             R"({"Version":1,"Servers":[7]})",
             "{\"Version\":1,\"LastServer\":\"\xff\"}",
             R"({"Version":1,"Servers":)" + std::string(200, '[') + std::string(200, ']') + "}",
         }) {
        TServerList list;
        // The list starts filled so that an empty result proves the failed load cleared it, last
        // server included, instead of leaving the old content.
        list.Add("Avant", "https://avant");
        list.LastServer = "Avant";
        list.LoadFromText(text);
        EXPECT_EQ(list.Count(), 0) << text;
        EXPECT_EQ(list.LastServer, "") << text;
    }
    TServerList missing;
    missing.Add("Avant", "https://avant");
    // Nothing was saved in this test, so the path names no file; loading then empties the list
    // without throwing.
    missing.LoadFromJSON(File());
    EXPECT_EQ(missing.Count(), 0);
}

TEST_F(ServerListTest, CommentsAndUnknownMembersAreAccepted)
{
    TServerList list;
    list.LoadFromText(R"({
        // written by hand
        "Version": 2, "Autre": {"x": [1]},
        /* the servers */
        "Servers": [{"Name": "S", "URI": "https://h", "Port": 9,
                     "Logins": [{"Email": "a@b.fr", "EncryptPassword": "abîmé"}]}]
    })");
    ASSERT_EQ(list.Count(), 1);
    // The text says version 2, yet the list holds 1 after loading: a higher number is accepted and
    // not carried over.
    EXPECT_EQ(list.Version, 1);
    ASSERT_EQ(list.GetServer(0)->Logins.size(), 1u);
    EXPECT_EQ(list.GetServer(0)->Logins[0]->Email, "a@b.fr");
    EXPECT_EQ(list.GetServer(0)->Logins[0]->Password, "") << "a value that does not decipher";
}

TEST_F(ServerListTest, TheLoginUsedComesFirstAndCaseCounts)
{
    TServer server;
    for (const char* email : {"c@asso.fr", "b@asso.fr", "a@asso.fr"}) {
        server.AddLogins(email);
    }
    // The logins were added in the order c, b, a, and each went to the front, hence the reversed
    // list.
    EXPECT_EQ(Emails(server), (std::vector<std::string>{"a@asso.fr", "b@asso.fr", "c@asso.fr"}));
    server.Logins[2]->Password = "p";
    TLogin& third = server.AddLogins("c@asso.fr");
    EXPECT_EQ(third.Password, "p") << "the same login, moved";
    EXPECT_EQ(Emails(server), (std::vector<std::string>{"c@asso.fr", "a@asso.fr", "b@asso.fr"}));
    EXPECT_EQ(server.FindLogin("b@asso.fr"), 2);
    EXPECT_EQ(server.FindLogin("B@asso.fr"), -1);
    server.AddLogins("B@asso.fr");
    EXPECT_EQ(Emails(server), (std::vector<std::string>{"B@asso.fr", "c@asso.fr", "a@asso.fr", "b@asso.fr"}));

    const auto copy = server.CreateCopy();
    copy->Logins[0]->Email = "changé";
    EXPECT_EQ(server.Logins[0]->Email, "B@asso.fr") << "a copy owns its own logins";
    EXPECT_EQ(copy->Logins[1]->Password, "p");
}

TEST_F(ServerListTest, APasswordIsNotSavedWithoutAKey)
{
    // Default settings hold no key, so a non-empty password cannot be enciphered.
    SetReglagesConnexion({});
    TServerList list;
    list.Add("S", "https://h").AddLogins("a@b.fr").Password = "p";
    EXPECT_THROW(list.SaveToJSON(File()), EServerList);
    // The failure must come before the file is created; otherwise a refused save would leave a
    // partial list on disk.
    EXPECT_FALSE(std::filesystem::exists(File()));
    // An empty password is saved as an empty text and needs no key, so the same list can now be
    // written.
    list.GetServer(0)->Logins[0]->Password.clear();
    list.SaveToJSON(File());
    EXPECT_TRUE(std::filesystem::exists(File()));
}

TEST_F(ServerListTest, TheSettingsAreChecked)
{
    // Three refusals: a key one character short, an online address that is not https, and one
    // without a host. A refused call must leave the earlier settings whole, which the last check
    // reads back.
    EXPECT_THROW(SetReglagesConnexion(Reglages(std::string(62, 'k'))), EServerList);
    EXPECT_THROW(SetReglagesConnexion(Reglages(kKey, "http://bases.example.org")), EServerList);
    EXPECT_THROW(SetReglagesConnexion(Reglages(kKey, "https://")), EServerList);
    EXPECT_EQ(ReglagesConnexion().AdresseServeurEnLigne, "https://bases.example.org") << "unchanged";
}

TEST_F(ServerListTest, TheLocalServerComesFirstAndTheOnlineServerIsHttps)
{
    TServerList empty;
    empty.AddDefaultServers();
    ASSERT_EQ(empty.Count(), 2);
    EXPECT_TRUE(empty.GetServer(0)->IsLocal());
    EXPECT_EQ(empty.GetServer(0)->Name, kLocalServerName);
    EXPECT_EQ(empty.GetServer(1)->Name, "En ligne");
    const auto online = ParseServerAddress(empty.GetServer(1)->URI);
    ASSERT_TRUE(online);
    EXPECT_TRUE(online->Https);

    TServerList saved;
    saved.Add("Autre", "https://autre");
    saved.Add("Ici", kLocalServerUri).AddLogins("a@b.fr");
    saved.AddDefaultServers();
    // The list already has a local server under the name "Ici", so that entry is moved to the
    // front with its login and no second one is added.
    ASSERT_EQ(saved.Count(), 2) << "no online server beside another one";
    EXPECT_EQ(saved.GetServer(0)->Name, "Ici");
    EXPECT_EQ(saved.GetServer(0)->Logins.size(), 1u);
    EXPECT_EQ(saved.GetServer(1)->Name, "Autre");

    // These settings have a key but an empty online address, so only the local server can be
    // proposed.
    SetReglagesConnexion(Reglages(kKey));
    TServerList alone;
    alone.AddDefaultServers();
    EXPECT_EQ(alone.Count(), 1) << "no online address set";
}

TEST(ServerAddressTest, OnlyAddressesWithAHostAreTaken)
{
    // The defaults let a refused address be written as its text and false; the remaining members
    // are read for valid addresses only.
    struct Case {
        std::string uri;
        bool valid;
        bool https = false;
        std::string host = {};
        int port = 0;
        std::string path = {};
    };
    // The scheme is read in any case, https without a port gives 443, and an IPv6 host keeps its
    // brackets. The path is kept as written: "/" stays "/" and an absent one is empty. Port 65536
    // is one above the highest possible.
    for (const Case& c : std::vector<Case>{
             {"https://bases.example.org", true, true, "bases.example.org", 443, ""},
             {"HTTP://h:8080/root/x", true, false, "h", 8080, "/root/x"},
             {"http://[::1]:81/", true, false, "[::1]", 81, "/"},
             {"https://[::1]", true, true, "[::1]", 443, ""},
             {"", false},
             {"local:", false},
             {"bases.example.org", false},
             {"ftp://h", false},
             {"https://", false},
             {"https://:443", false},
             {"https://h:", false},
             {"https://h:0", false},
             {"https://h:65536", false},
             {"https://h:8a", false},
             {"https://user@h", false},
             {"https://h h", false},
             {"https://h/a b", false},
             {"https://.h", false},
         }) {
        const auto address = ParseServerAddress(c.uri);
        // ASSERT ends the test on a mismatch, so the fields below are not compared with the
        // defaults of a refused case.
        ASSERT_EQ(address.has_value(), c.valid) << c.uri;
        if (address) {
            EXPECT_EQ(address->Https, c.https) << c.uri;
            EXPECT_EQ(address->Host, c.host) << c.uri;
            EXPECT_EQ(address->Port, c.port) << c.uri;
            EXPECT_EQ(address->Path, c.path) << c.uri;
        }
    }
}

} // namespace
} // namespace ardela::session
