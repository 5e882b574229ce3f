#include "data/stores/sql_rest_http.h"
#include "session/contexts/contexte_utilisateur.h"
#include "standin_users.h"
#include "testing/data/standin_fixture.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

// Called once for the server and once for the client, so both sides hold the same tables under the
// same root.
std::shared_ptr<const data::TSQLModel> MembresModel()
{
    return std::make_shared<const data::TSQLModel>(
        std::vector<const foundation::ClassDescriptor*>{
            &data::TSQLAuthGroup::StaticClass(), &data::TSQLUtilisateurBase::StaticClass(),
            &data::TSQLSecteur::StaticClass(), &data::TSQLDroitsSecteur::StaticClass(),
            &data::TSQLExercices::StaticClass()},
        "membres");
}

void Login(data::TSQLRestHttp& client, const std::string& user, const std::string& password)
{
    // When they fail, the ASSERT macros leave only this function, not the calling test.
    const auto hash = client.GetHassPassword(user, password);
    ASSERT_TRUE(hash.has_value());
    ASSERT_TRUE(client.SetUser(user, *hash));
}

TEST(ContexteSessionTest, UserZeroIsTheSessionUserAndFollowsANewLogon)
{
    data::testing::StandinFixture standin(MembresModel());
    standin::StandinUsers(standin.folder.path()).Add("bob", "motdepasse");
    data::TSQLRestHttp client(MembresModel(), "127.0.0.1", standin.port, false);
    Login(client, "alice", "secret");
    // alice, the stand-in's operator until she is a user of the base, writes bob's row first
    for (const auto& [logon, id] : {std::pair{"bob", 2}, std::pair{"alice", 1}}) {
        data::TSQLUtilisateurBase user;
        user.ID = id;
        user.LogonName = logon;
        client.Add(user, true, true);
    }

    TContexteUtilisateur contexte(&client, 0, false);
    contexte.SetMembreAssistance({});
    ASSERT_NE(contexte.Utilisateur(), nullptr);
    EXPECT_EQ(contexte.Utilisateur()->LogonName, "alice");
    EXPECT_EQ(contexte.UtilisateurID(), 1);

    Login(client, "bob", "motdepasse");
    ASSERT_NE(contexte.Utilisateur(), nullptr);
    EXPECT_EQ(contexte.Utilisateur()->LogonName, "bob");
    EXPECT_EQ(contexte.UtilisateurID(), 2);
}

} // namespace
} // namespace ardela::session
