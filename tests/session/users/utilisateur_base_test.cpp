#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/error.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

class UtilisateurBaseTest : public ::testing::Test {
protected:
    void SetUp() override { TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's')); }
};

TEST_F(UtilisateurBaseTest, HashIsLowerHexSha256OfSaltThenPassword)
{
    // sha256sum of 33 "s" followed by the password; the ORM's salt and rounds change nothing.
    EXPECT_EQ(TSQLUtilisateurBase::ComputeHashedPassword("abc", "ignored", 20000),
              "09dffc4b957a092835298cd6e4be43106ba6caba8fff83905b6dedf4852f0164");
    TSQLUtilisateurBase user;
    user.PasswordHashHexa = "220746eb537e068a2998ef53dcdd4dddc70904bc31849c66ce2e254b6fbfeb7a";
    EXPECT_TRUE(user.CheckPlainPass("Secret"));
    EXPECT_FALSE(user.CheckPlainPass("secret"));
    EXPECT_FALSE(user.CheckPlainPass(""));
}

TEST_F(UtilisateurBaseTest, TheSaltHasThirtyThreeCharacters)
{
    EXPECT_THROW(TSQLUtilisateurBase::SetPasswordSalt(std::string(32, 's')), foundation::Error);
    EXPECT_THROW(TSQLUtilisateurBase::SetPasswordSalt({}), foundation::Error);
}

TEST_F(UtilisateurBaseTest, GroupMembershipIsAnExactTestIgnoringCase)
{
    TSQLUtilisateurBase user;
    user.GroupesVKR = nlohmann::json::parse(R"(["ABC","x\"y"])");
    EXPECT_FALSE(user.IsInGroupe("AB"));
    EXPECT_FALSE(user.IsInGroupe("BC"));
    EXPECT_FALSE(user.IsInGroupe("ABC\",\"X"));
    EXPECT_TRUE(user.IsInGroupe("abc"));
    EXPECT_TRUE(user.AddGroupe("AB"));
    EXPECT_TRUE(user.AddGroupe("ab"));
    EXPECT_EQ(user.GetGroupes(), (std::vector<std::string>{"ABC", "X\"Y", "AB"}));
    EXPECT_TRUE(user.DelGroupe("Ab"));
    EXPECT_TRUE(user.DelGroupe("absent"));
    EXPECT_EQ(user.CountGroupes(), 2);
}

TEST_F(UtilisateurBaseTest, AListThatIsNoArrayIsResetBeforeUse)
{
    for (const char* stored : {"", "null", R"({"a":1})", "42"}) {
        TSQLUtilisateurBase user;
        user.GroupesVKR = *stored == '\0' ? nlohmann::json() : nlohmann::json::parse(stored);
        EXPECT_TRUE(user.AddGroupe("G1")) << stored;
        EXPECT_EQ(user.GroupesVKR.dump(), R"(["G1"])") << stored;
    }
}

} // namespace
} // namespace ardela::data
