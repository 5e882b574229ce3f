// The server's handlers called through the registry on a local base and through the stand-in:
// what they refuse, what they keep and hand out, and the services left to later engines.
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "server/dispatch/server_store.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "server/registry/connectee.h"
#include "session/services/record_a_traiter.h"
#include "session/services/suivi_tache.h"
#include "testing/data/base_users.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace ardela::server {
namespace {

// Handlers are called by name through the service registry, with a chosen session user, and judged
// by their status, their body and what they leave behind. That is looked for in three places: the
// member base, the server's store, reopened from the temporary folder at each look, and the
// process-wide task store that the derived fixture opens and closes. Successes answer a "result"
// or the raw bytes of a file, errors a JSON "errorText". The last test takes the same file service
// through HTTP, where a session is needed first.
class ServicesTest : public ::testing::Test {
protected:
    ServicesTest()
    {
        // Dispatch finds services by name in a registry shared by the process, so they are
        // registered before any test calls one.
        RegisterServerLayer();
        base_ = std::make_unique<data::TSQLRestLocal>(
            (folder_.path() / "base1.s3db").string(),
            std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("base1")));
        // The tables must exist before the user's row is added just below.
        base_->CreateMissingTables();
        data::testing::AjouteUtilisateurBase(*base_, "admin@asso.fr", "U42");
        contexte_ = {[] { return std::make_unique<data::THmacSignatureService>("clé"); }, folder_.path(),
                     VersionDeCeServeur()};
    }

    // The session is always the administrator's here. A test that needs another user has to call
    // Dispatch itself.
    TServiceAnswer Call(const std::string& service, data::THttpParams params, std::string body = {})
    {
        return TServiceRegistry::Instance().Dispatch(
            service, {"base1", std::move(params), std::move(body), "admin@asso.fr", {}}, *base_, contexte_);
    }

    // Declared before base_, so destroyed after it: the database file is closed by the time its
    // folder goes.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> base_;
    TServeurContexte contexte_;
};

TEST_F(ServicesTest, ServicesBuiltLaterAnswer501AndUnknownOnes404)
{
    for (const char* name : {"SendSauvegarde", "ContactAssistance"}) {
        const auto answer = Call(name, {});
        // A service that is known but not offered answers 501, with its name in the message, as in
        // "Service SendSauvegarde non disponible sur ce serveur". A name the registry does not
        // know answers 404.
        EXPECT_EQ(answer.Status, 501) << name;
        EXPECT_EQ(nlohmann::json::parse(answer.Body)["errorText"],
                  std::string("Service ") + name + " non disponible sur ce serveur");
    }
    EXPECT_EQ(Call("PasUnService", {}).Status, 404);
}

TEST_F(ServicesTest, ASessionsSignOfLifeIsItsUsersOwnOnItsOwnBase)
{
    for (const auto& [logon, suid] : {std::pair{"rose", "SUIDROSE"}, std::pair{"paul", "SUIDPAUL"}}) {
        data::TSQLUtilisateurBase user;
        user.LogonName = logon;
        user.SUID = suid;
        base_->Add(user);
    }
    // The session's logon and the UserSUID parameter are passed separately, so a call can make
    // them disagree. BaseSUID is wrong on purpose in every call.
    const auto appel = [&](const char* service, const std::string& session, const std::string& suid,
                           std::int64_t id) {
        return TServiceRegistry::Instance().Dispatch(service,
                                                     {"base1",
                                                      {{"UserSUID", suid},
                                                       {"BaseSUID", "SUID-ENVOYE"},
                                                       {"Client", "ArDeLa WEB"},
                                                       {"VersionClient", "9"},
                                                       {"IdConnecteeVKR", std::to_string(id)}},
                                                      {},
                                                      session,
                                                      {}},
                                                     *base_, contexte_);
    };
    // the session's user, whatever SUID the client names
    const auto vivant = appel("SetVivant", "rose", "SUIDPAUL", 0);
    ASSERT_EQ(vivant.Status, 200) << vivant.Body;
    // With 0 as IdConnecteeVKR the call created a row, and the result is its ID, which the later
    // calls send back to name that row.
    const auto id = nlohmann::json::parse(vivant.Body)["result"].get<std::int64_t>();
    // The store is opened afresh from the folder, so the test sees what was written and not what a
    // handler still holds.
    const auto lignes = OuvreStoreServeur(folder_.path())->RetrieveRows<TSQLConnectee>("", {});
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].ID, id);
    EXPECT_EQ(lignes[0].LogonName, "rose");
    EXPECT_EQ(lignes[0].UserSUID, "SUIDROSE");
    EXPECT_EQ(lignes[0].BaseSUID, "base1") << "the base's own identity, not the one sent";

    // Paul sends his own true SUID this time. What is refused is his session acting on a row that
    // belongs to rose.
    EXPECT_EQ(appel("SetVivant", "paul", "SUIDPAUL", id).Status, 400) << "another user's session";
    EXPECT_EQ(appel("SetFinSession", "paul", "SUIDPAUL", id).Status, 400);
    // SUIDROSE does exist, but the session's logon matches no user of the base, which gives 403
    // rather than 400.
    EXPECT_EQ(appel("SetVivant", "inconnu", "SUIDROSE", 0).Status, 403) << "no user of the base";
    EXPECT_EQ(OuvreStoreServeur(folder_.path())->RetrieveRows<TSQLConnectee>("", {}).size(), 1u);
    // The empty SUID is accepted because the session already says who is asking.
    EXPECT_EQ(appel("SetFinSession", "rose", "", id).Status, 200);
    EXPECT_TRUE(OuvreStoreServeur(folder_.path())->RetrieveRows<TSQLConnectee>("", {}).empty());
    // The environment is set through a static call and would outlast this fixture, so it is
    // emptied for the tests that follow.
    TSQLConnectee::SetEnvironnement({});
}

TEST_F(ServicesTest, RefusedRequestsAnswer400AndWriteNothing)
{
    struct Case {
        std::string service;
        data::THttpParams params;
        std::string body;
    };
    // Each case needs at least one parameter, because the failure message reads the first one.
    // Several are nearly right: "3x" starts with a digit but is no whole number, "[1]" is valid
    // JSON but no object, and sqlite_master exists in any SQLite file without being a table of the
    // model.
    const std::vector<Case> cases = {
        {"SignatureFromSignatureChaine", {{"Version", "3x"}, {"Chaine", "a"}}, {}},
        {"SignatureFromSignatureChaine", {{"Version", "3"}}, {}},
        {"SignFile", {{"FileName", "../evade.zip"}, {"SUIDStructure", "S7"}}, "data"},
        {"SignFile", {{"FileName", ".."}, {"SUIDStructure", "S7"}}, "data"},
        {"SignFile", {{"FileName", "a.zip"}, {"SUIDStructure", "../S7"}}, "data"},
        {"SignFile", {{"FileName", "a.zip"}, {"SUIDStructure", "S7"}}, ""},
        {"SetATraiter", {{"ATraiter", "{pas du json"}, {"SUIDUtilisateur", "U"}}, {}},
        {"SetATraiter", {{"ATraiter", "[1]"}, {"SUIDUtilisateur", "U"}}, {}},
        {"SetATraiter", {{"ATraiter", R"({"TypeTraitement":4})"}}, {}},
        {"RebuildTable", {{"TableName", "sqlite_master"}}, {}},
        {"UpdateChampsPersos", {{"TableName", "Exercices"}}, {}},
        {"SetLastLogMajArDeLa", {{"SUIDClient", "C"}, {"Value", "douze"}}, {}},
        {"SetQuestionnaire", {{"Questionnaire", ""}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.service, c.params, c.body).Status, 400)
            << c.service << " " << c.params.front().second;
    }
    // Two places are checked: the file name with its path cut off, inside FichiersSignes, and the
    // place "../evade.zip" leads to from there, one folder up.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "Serveur" / "FichiersSignes" / "evade.zip"));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "Serveur" / "evade.zip"));
    // The three SetATraiter cases must not have left a job in the queue.
    EXPECT_TRUE(OuvreStoreServeur(folder_.path())
                    ->RetrieveList(session::TSQLATraiter::StaticClass(), {}, {})
                    .empty());
}

TEST_F(ServicesTest, AQueuedJobStartsUnrunWhateverTheClientSent)
{
    // EnCours and NbLancement describe a job that has already run five times and is running now.
    // The client may send them, but the stored job must start at false and 0.
    const auto answer =
        Call("SetATraiter", {{"ATraiter", R"({"TypeTraitement":3,"PremiereEcheance":"2024-03-05T10:00:00",)"
                                          R"("EnCours":true,"NbLancement":5,"Demandeur":"r@x.fr"})"},
                             {"SUIDUtilisateur", "U42"}});
    ASSERT_EQ(answer.Status, 200) << answer.Body;
    const auto id = nlohmann::json::parse(answer.Body)["result"].get<data::TID>();
    session::TSQLATraiter job;
    ASSERT_TRUE(OuvreStoreServeur(folder_.path())->Retrieve(id, job));
    // The number 3 that was sent comes back as this type, so what the client may choose is kept.
    EXPECT_EQ(job.TypeTraitement, session::TTypeTraitement::ttt_TestIntegrite);
    EXPECT_EQ(job.Demandeur, "r@x.fr");
    EXPECT_FALSE(job.EnCours);
    EXPECT_EQ(job.NbLancement, 0);
    // The client sent no ProchaineEcheance; it is derived from PremiereEcheance.
    EXPECT_EQ(foundation::DateTimeToISO8601(job.ProchaineEcheance), "2024-03-05T10:00:00")
        << "the next due time starts at the first";
}

TEST_F(ServicesTest, RebuildingATableKeepsItsRows)
{
    data::TSQLPersonne personne;
    personne.Nom = "Durand";
    const data::TID id = base_->Add(personne);
    ASSERT_EQ(Call("RebuildTable", {{"TableName", "Personne"}}).Status, 200);
    data::TSQLPersonne back;
    // Read with the ID obtained before the rebuild, so rows must keep their IDs as well as their
    // content.
    ASSERT_TRUE(base_->Retrieve(id, back));
    EXPECT_EQ(back.Nom, "Durand");
    const auto names = base_->TableNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Personne"), 1) << "the old table is dropped";
}

// The files of the tasks, from the process's task store.
class TaskFileTest : public ServicesTest {
protected:
    // The base fixture is constructed first, so folder_ already exists when the task store is
    // opened in it.
    TaskFileTest() { session::TSuiviTache::Ouvre((folder_.path() / "SuiviTaches.s3db").string()); }
    // Runs before the base fixture's members are destroyed, so the store is closed before its
    // folder goes.
    ~TaskFileTest() override { session::TSuiviTache::Ferme(); }

    static data::TID TacheAvecFichier()
    {
        const data::TID id = session::TSuiviTache::init("Reçus", "U", "B", false, "",
                                                        session::TSQLSuiviTache::TTypeTraitement::PDF);
        // The zero byte and 0xFF are there to expose any step that treats the file as text: one
        // that stopped at the zero would return 4 bytes instead of 6.
        session::TSuiviTache::setData(id, foundation::Bytes{'%', 'P', 'D', 'F', 0, 0xFF}, "recus.pdf",
                                      "application/pdf");
        return id;
    }

    // The length is given because a view made from the literal alone would end at the zero byte,
    // after "%PDF".
    static constexpr std::string_view kPdf{"%PDF\0\xFF", 6};
};

TEST_F(TaskFileTest, getDataObjetAnswersTheFileOrWhyItCannot)
{
    const data::TID avec = TacheAvecFichier();
    // This task never gets setData, so it exists without a file.
    const data::TID sans = session::TSuiviTache::init("Export", "U", "B", false, "",
                                                      session::TSQLSuiviTache::TTypeTraitement::FEC);
    struct Case {
        std::string id;
        int status;
        std::string contentType;
        std::string body; // the file, or the error's text
    };
    const std::vector<Case> cases = {
        {std::to_string(avec), 200, "application/pdf", std::string(kPdf)},
        {std::to_string(sans), 400, "application/json", "Task ID " + std::to_string(sans) + " Blob invalide"},
        {"999", 400, "application/json", "Task ID 999 non trouvé"},
        {"9x", 400, "application/json", "Paramètre ID entier attendu"},
    };
    for (const Case& c : cases) {
        const auto answer = Call("getDataObjet", {{"ID", c.id}});
        EXPECT_EQ(answer.Status, c.status) << c.id;
        EXPECT_EQ(answer.ContentType, c.contentType) << c.id;
        // Only an error is parsed as JSON. The file of a 200 is compared byte for byte, as it is
        // no JSON at all.
        EXPECT_EQ(c.status == 200 ? answer.Body
                                  : nlohmann::json::parse(answer.Body)["errorText"].get<std::string>(),
                  c.body)
            << c.id;
    }
    // Asking for a missing file has a lasting effect: the task itself turns to Error, and its own
    // message is worded differently from the one in the answer.
    EXPECT_EQ(session::TSuiviTache::getStatus(sans), session::TypeSuiviTacheStatus::Error);
    EXPECT_EQ(nlohmann::json::parse(session::TSuiviTache::getSuiviObjet(sans))["ErrorMessage"],
              "Blob invalide (taille nul)");
    EXPECT_EQ(session::TSuiviTache::getStatus(avec), session::TypeSuiviTacheStatus::Pending)
        << "a file handed out leaves its task as it was";
}

TEST_F(TaskFileTest, TheStandinHandsOutTheFileWithItsContentType)
{
    // alice, a user of the base, logged in
    data::testing::StandinFixture standin;
    data::testing::AjouteUtilisateurBase(*standin.server.Base("ledger"), "alice", "SUID-alice", 1, true);
    const data::TID id = TacheAvecFichier();
    httplib::Client client("127.0.0.1", standin.port);
    const httplib::Headers session{
        {"Authorization", "Bearer " + data::testing::SessionToken(client, "ledger", "alice", "secret")}};
    EXPECT_EQ(client.Get("/ledger/getDataObjet?ID=" + std::to_string(id))->status, 401)
        << "no session, no file";
    const auto answer = client.Get("/ledger/getDataObjet?ID=" + std::to_string(id), session);
    // The result is empty when no response came, so it is checked before the lines below
    // dereference it.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/pdf");
    // The comparison goes by length, so the bytes after the zero count too.
    EXPECT_EQ(answer->body, kPdf);
}

} // namespace
} // namespace ardela::server
