#include "standin_users.h"

#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
} // namespace ardela::standin
