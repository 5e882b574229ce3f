// The local server made in a folder: its directory, its first user and its demonstration base,
// and the refusals that leave nothing behind.
#include "session/login/local_server.h"

#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/stores/sql_rest_local.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/services/client_rest_service_ardela.h"
#include "session/services/service_local.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace ardela::session {
namespace {

using foundation::Value;

// The folder comes from a macro supplied by the build; the counts of 322 and 27 accounts further
// down depend on the files found there.
const std::string kPlan = std::string(ARDELA_REFERENCE_DATA) + "/PlanOfficielComplet.json";

// Registers the server layer before each test and resets the process state after it, since that
// registration would otherwise carry over to other tests.
class LocalServerTest : public ::testing::Test {
protected:
    LocalServerTest() { server::RegisterServerLayer(); }
    ~LocalServerTest() override { data::testing::ResetProcessState(); }

    // The subfolder is only named here and not created, so that its absence or emptiness shows
    // what a refused creation left. The final slash lets a file name be appended directly.
    std::string Folder() const { return (folder_.path() / "Bases").string() + "/"; }
    // A folder that does not exist counts as empty. Subfolders are listed along with files, by
    // name only, which is why "Serveur" appears among the expected entries.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        if (std::filesystem::exists(Folder())) {
            for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
                files.push_back(entry.path().filename().string());
            }
        }
        return files;
    }

    ardela::testing::TempFolder folder_;
    ardela::testing::ScriptedInteraction interaction_;
};

TEST_F(LocalServerTest, MakesTheDirectoryItsUserAndTheDemonstrationBase)
{
    const LocalServer server(Folder());
    // Building the object creates no server by itself; that happens in Create.
    ASSERT_FALSE(server.Exists());
    server.Create("rose@exemple.fr", "mot de passe", kPlan);
    EXPECT_TRUE(server.Exists());
    const auto session = server.Session("Serveur local", "rose@exemple.fr", "mot de passe");
    EXPECT_TRUE(EstServeurLocal(*session));
    EXPECT_EQ(session->Protocol, data::TProtocol::SynopseLocal);

    // Opens the stored directory directly, so these checks concern what Create wrote to disk and
    // not what the server object remembers.
    data::TSQLRestLocal annuaire(session->RealBaseName("ardela"), data::CreateDirectoryModel("root"), true);
    data::TSQLUtilisateur user;
    ASSERT_TRUE(annuaire.Retrieve("LogonName=?", {Value("rose@exemple.fr")}, user));
    EXPECT_TRUE(user.IsActive);
    EXPECT_TRUE(user.PasswordHashHexa.empty())
        << "no credential in a base: the server's store keeps its verifier";
    // the login of the local server takes the password, and no other
    data::TSQLRestLocal login(session->RealBaseName("ardela"), data::CreateDirectoryModel("root"), true);
    TClient_RestServiceArDeLa services(login);
    EXPECT_TRUE(services.GetHassPassword("rose@exemple.fr", "mot de passe"));
    // A password with one more character must fail, so a comparison of the beginning alone would
    // not do.
    EXPECT_FALSE(services.GetHassPassword("rose@exemple.fr", "mot de passe!"));
    data::TSQLBase entree;
    ASSERT_TRUE(annuaire.Retrieve("DBName=?", {Value("demo")}, entree));
    EXPECT_TRUE(entree.Titre.starts_with("Demo"));

    data::TSQLRestLocal base(session->RealBaseName("demo"), data::CreateModelArdela("demo"), true);
    data::TSQLUtilisateurBase utilisateur;
    ASSERT_TRUE(base.Retrieve("LogonName=?", {Value("rose@exemple.fr")}, utilisateur));
    // The shared SUID ties the directory's user to the user of the demonstration base, and the
    // sector rights below are looked up by it.
    EXPECT_EQ(utilisateur.SUID, user.SUID);
    data::TSQLDroitsSecteur droits;
    ASSERT_TRUE(base.Retrieve("SUIDUtilisateurBase=? AND Secteur=1", {Value(user.SUID)}, droits));
    EXPECT_EQ(data::TSQLSecteur::GetNom(base, 1), "Tous les secteurs");
    const auto exercices = base.RetrieveList(data::TSQLExercices::StaticClass(), {}, {});
    ASSERT_EQ(exercices.size(), 1U);
    const auto& exercice = static_cast<const data::TSQLExercices&>(*exercices.front());
    // The year is that of the closing date: an exercise ending on 31 December 2024 would have ID
    // 2024. Both charts of accounts are then selected by this ID.
    EXPECT_EQ(exercice.ID, foundation::DecodeDate(exercice.FinExercice).Year) << "its ID is its year";
    EXPECT_EQ(
        base.RetrieveList(data::TSQLPlanComptableOfficiel::StaticClass(), "Exercice=?", {Value(exercice.ID)})
            .size(),
        322U);
    // the internal chart of the reference folder, whose accounts the shipped links name
    const auto internes =
        base.RetrieveRows<data::TSQLPlanComptableInterne>("Exercice=? ORDER BY Ordre", {Value(exercice.ID)});
    ASSERT_EQ(internes.size(), 27U);
    EXPECT_EQ(internes.front().Numero, "6");
    // Checks the whole of one account and not just its number: 756 must be a terminal credit
    // account placed under 75.
    EXPECT_TRUE(std::any_of(internes.begin(), internes.end(), [](const auto& compte) {
        return compte.Numero == "756" && compte.Credit && compte.CompteTerminal && compte.ComptePere == "75";
    }));
    EXPECT_THAT(Files(),
                ::testing::UnorderedElementsAre("ardela.S3DB", "demo.S3DB", "ServeurLocal.json", "Serveur"));
    // The mask keeps the group and others bits, so any right granted beyond the owner makes the
    // result differ from none.
    EXPECT_EQ(std::filesystem::status(Folder() + "ServeurLocal.json").permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    EXPECT_THROW(server.Create("autre@exemple.fr", "x", kPlan), ELocalServer) << "made once";
}

TEST_F(LocalServerTest, ARefusedLogonPasswordOrChartLeavesNothing)
{
    // Each row spoils one argument and leaves the others valid. The logons are empty, edged with a
    // space, broken by a newline or 255 characters long. Eleven "é" take 22 bytes in UTF-8 but
    // remain 11 characters, one short of the minimum. The last row names a chart that does not
    // exist.
    const struct {
        std::string logon;
        std::string password;
        std::string plan;
    } cases[] = {
        {"", "mot de passe", kPlan},
        {" rose@exemple.fr", "mot de passe", kPlan},
        {"rose@exemple.fr ", "mot de passe", kPlan},
        {"rose\n@exemple.fr", "mot de passe", kPlan},
        {std::string(255, 'a'), "mot de passe", kPlan},
        {"rose@exemple.fr", "", kPlan},
        // fewer than twelve characters, however many bytes
        {"rose@exemple.fr", "onze carac.", kPlan},
        {"rose@exemple.fr", "ééééééééééé", kPlan},
        {"rose@exemple.fr", "mot de passe", (folder_.path() / "absent.json").string()},
    };
    for (const auto& c : cases) {
        const LocalServer server(Folder());
        // Accepts the general error type, because the cases fail for different reasons; the next
        // test pins down the exact type and text for a short password.
        EXPECT_THROW(server.Create(c.logon, c.password, c.plan), foundation::Error)
            << c.logon << "|" << c.plan;
        EXPECT_FALSE(server.Exists());
        // Holds for the missing chart too: a failure there must not leave a directory or a base
        // half made.
        EXPECT_THAT(Files(), ::testing::IsEmpty()) << c.logon << "|" << c.plan;
    }
}

TEST_F(LocalServerTest, APasswordOfFewerThanTwelveCharactersIsRefusedInWords)
{
    const LocalServer server(Folder());
    try {
        server.Create("rose@exemple.fr", "court", kPlan);
        ADD_FAILURE() << "a short password is refused";
    } catch (const ELocalServer& e) {
        EXPECT_STREQ(e.what(), "Le mot de passe doit compter au moins 12 caractères");
    }
    // Exactly 12 characters are enough, and the same object can be used again after a refusal.
    server.Create("rose@exemple.fr", "douze carac.", kPlan);
    EXPECT_TRUE(server.Exists());
}

TEST_F(LocalServerTest, AnUnreadableSettingsFileIsRefused)
{
    const LocalServer server(Folder());
    server.Create("rose@exemple.fr", "mot de passe", kPlan);
    // Covers an empty file, an object without its keys, a JSON value of the wrong kind, and keys
    // that are present but too short.
    for (const char* text : {"", "{}", "[1]", R"({"PasswordSalt":"court","SignatureKey":"court"})"}) {
        // Overwrites the settings of a server that was validly created, so the refusal can only
        // come from the content of this file.
        folder_.Write("Bases/ServeurLocal.json", text);
        EXPECT_THROW(server.Install(), ELocalServer) << text;
    }
}

} // namespace
} // namespace ardela::session
