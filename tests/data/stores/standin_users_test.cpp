#include "standin_users.h"

#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace ardela::standin {
namespace {

namespace fs = std::filesystem;

// The hashes are what the stand-in's login accepts: nobody else reads them.
TEST(StandinUsers, TheUsersFileIsPrivateAndReplacedWhole)
{
    const testing::TempFolder folder;
    const StandinUsers users(folder.path());
    users.Add("alice", "secret");
    users.Add("bob", "motdepasse");
    EXPECT_EQ(fs::status(folder.path() / "users.json").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(users.HashOf("alice", "secret").has_value());
    EXPECT_TRUE(users.HashOf("bob", "motdepasse").has_value());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "no temporary is left beside it";
}

// The file keeps a verifier of each hash: nothing read from it logs in, and an older file's hash
// is accepted once, from the password, then replaced by its verifier.
TEST(StandinUsers, TheFileHoldsNoValueThatLogsIn)
{
    const testing::TempFolder folder;
    const StandinUsers users(folder.path());
    users.Add("alice", "secret");
    const auto hash = users.HashOf("alice", "secret");
    ASSERT_TRUE(hash);
    EXPECT_TRUE(users.Accepts("alice", *hash));
    const auto lu = nlohmann::json::parse(std::ifstream(folder.path() / "users.json"));
    const std::string verificateur = lu["users"][0]["Verificateur"];
    EXPECT_EQ(verificateur.find(*hash), std::string::npos);
    EXPECT_FALSE(users.Accepts("alice", verificateur));
    EXPECT_FALSE(users.HashOf("alice", "Secret"));

    // an older file: bob's line holds the hash of "secret" under alice's salt
    const std::string sel = lu["users"][0]["Salt"];
    std::ofstream(folder.path() / "users.json")
        << nlohmann::json{{"users", {{{"LogonName", "bob"}, {"Salt", sel}, {"PasswordHashed", *hash}}}}}
               .dump();
    EXPECT_FALSE(users.Accepts("bob", *hash)) << "the stored hash itself is no login";
    EXPECT_FALSE(users.HashOf("bob", "faux"));
    EXPECT_EQ(users.HashOf("bob", "secret"), hash);
    const auto neuf = nlohmann::json::parse(std::ifstream(folder.path() / "users.json"));
    EXPECT_FALSE(neuf["users"][0].contains("PasswordHashed")) << "upgraded at its login";
    EXPECT_TRUE(users.Accepts("bob", *hash));
}

// The server asks on every request; a file another writer replaced is read again.
TEST(StandinUsers, KnowsTheUsersOfTheFileAsItIsNow)
{
    const testing::TempFolder folder;
    const StandinUsers server(folder.path());
    EXPECT_FALSE(server.Knows("alice")) << "no file yet";
    StandinUsers(folder.path()).Add("alice", "secret");
    EXPECT_TRUE(server.Knows("alice"));
    EXPECT_FALSE(server.Knows("bob"));
    StandinUsers(folder.path()).Add("bob", "secret");
    EXPECT_TRUE(server.Knows("bob"));
    StandinUsers(folder.path()).Add("bob", "autre");
    EXPECT_TRUE(server.Knows("bob")) << "the same names again";
    const auto file = folder.path() / "users.json";
    fs::remove(file);
    EXPECT_FALSE(server.Knows("alice"));
}

} // namespace
} // namespace ardela::standin
