// The login window's server list over Serveurs.json: the local server first, logins saved most
// recent first, and a password kept only when it can be enciphered.
#include "ui/session/server_list_connexion.h"

#include "session/login/reglages_connexion.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using ::testing::ElementsAre;

// Each test works on its own Serveurs.json in a temporary folder. The connection settings are
// global to the process, so the destructor puts them back to their defaults; otherwise a key set
// here would reach the next test.
class ServerListConnexionTest : public ::testing::Test {
protected:
    ~ServerListConnexionTest() override { session::SetReglagesConnexion({}); }

    std::string File() const { return (folder_.path() / "Serveurs.json").string(); }
    // Replaces the whole settings object, not just the key. An empty CleConnexion means there is
    // no key.
    void SetKey(bool set) const
    {
        session::TReglagesConnexion reglages;
        reglages.CleConnexion = set ? std::string(63, 'k') : std::string();
        session::SetReglagesConnexion(reglages);
    }

    ardela::testing::TempFolder folder_;
};

TEST_F(ServerListConnexionTest, TheLocalServerComesFirstAndTheLoginsAreSavedMostRecentFirst)
{
    SetKey(true);
    {
        // The file names only "Bureau", yet two servers are counted below: the local one is put at
        // index 0 and "Bureau" moves to 1.
        session::TServerList list;
        list.Add("Bureau", "https://bureau.test");
        list.SaveToJSON(File());
    }
    ServerListConnexion servers(File());
    ASSERT_EQ(servers.Count(), 2);
    EXPECT_EQ(servers.Name(0), "Serveur local");
    EXPECT_EQ(servers.URI(0), "local:");
    servers.AddLogins(1, {"a@x.fr", "pa", "Base A"});
    servers.AddLogins(1, {"b@x.fr", "", ""});
    servers.SetLastServer("Bureau");
    servers.Save();

    // Read by a second object, so that the checks bear on what Save wrote and not on what the
    // first one holds.
    const ServerListConnexion again(File());
    EXPECT_EQ(again.LastServer(), "Bureau");
    EXPECT_THAT(again.Logins(1), ElementsAre("b@x.fr", "a@x.fr"));
    const auto login = again.FindLogin(1, "a@x.fr");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Password, "pa");
    EXPECT_EQ(login->Base, "Base A");
    EXPECT_FALSE(again.FindLogin(1, "A@x.fr")) << "letter case counts";
    // Valid indices are 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW((void)again.Name(2), session::EServerList);
}

TEST_F(ServerListConnexionTest, WithoutTheKeyNoPasswordIsKept)
{
    SetKey(false);
    ServerListConnexion servers(File());
    // No file exists yet, but index 0 is already the local server.
    servers.AddLogins(0, {"a@x.fr", "pa", "Demo"});
    EXPECT_NO_THROW(servers.Save());
    const auto login = ServerListConnexion(File()).FindLogin(0, "a@x.fr");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Password, "");
    EXPECT_EQ(login->Base, "Demo");
}

} // namespace
} // namespace ardela::ui
