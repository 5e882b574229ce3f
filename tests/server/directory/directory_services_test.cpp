// The directory's services of the login, called through the registry on a local directory base
// and through the stand-in: the count of attempts and its lock-out, the hash, the bases a user
// may use and their mount.
#include "server/directory/directory_services.h"

#include "data/errors/qd_exceptions.h"
#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "server/directory/verificateur.h"
#include "server/dispatch/server_store.h"
#include "server/registration.h"
#include "session/services/client_rest_service_ardela.h"
#include "testing/data/base_users.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <utility>

namespace ardela::server {
namespace {

using data::TID;

// A directory: marie (active) is a member of G1 (structure S1, bases "base1", the archived
// "base2" and "base5", whose file is missing), of G2 (archived structure S2, "base3") and of
// the archived G3 (S3, "base4"); paul is inactive and anne in no group.
void RemplitAnnuaire(data::TSQLRest& rest, std::map<std::string, TID>& bases)
{
    // Add returns the new ID, which later rows take as their link, so structures come first, then
    // groups, bases and users.
    const auto structure = [&](const std::string& suid, bool archive) {
        data::TSQLStructure s;
        s.SUID = suid;
        s.Archive = archive;
        return rest.Add(s);
    };
    const auto groupe = [&](TID idStructure, bool archive) {
        data::TSQLGroupe g;
        g.IDStructure.value = idStructure;
        g.Archive = archive;
        return rest.Add(g);
    };
    const auto base = [&](const std::string& dbName, TID idStructure, bool archive) {
        data::TSQLBase b;
        b.DBName = dbName;
        b.Titre = "Titre " + dbName;
        b.IDStructure.value = idStructure;
        b.Archive = archive;
        // The IDs are kept by name for the tests, which then need not assume their numbers.
        bases[dbName] = rest.Add(b);
    };
    // The stored hash depends on the salt of the process, so the caller has to set the salt before
    // filling the directory. The user is added before his groups, since a membership needs his ID.
    const auto utilisateur = [&](const std::string& logon, bool actif, const std::vector<TID>& groupes) {
        data::TSQLUtilisateur u;
        u.LogonName = logon;
        u.IsActive = actif;
        u.PasswordHashHexa = data::TSQLUtilisateurBase::ComputeHashedPassword("secret");
        rest.Add(u);
        for (TID g : groupes) {
            std::string mess;
            data::TSQLUtilisateur_groupe::AddUpdateIfNew(rest, u.ID, g, mess);
        }
    };
    // Each base that marie cannot use is barred by one thing alone: base2 is itself archived,
    // base3 belongs to an archived structure, and base4 is reached only through an archived group.
    // That leaves her base1 and base5.
    const TID s1 = structure("S1", false);
    const TID s2 = structure("S2", true);
    const TID s3 = structure("S3", false);
    const TID g1 = groupe(s1, false);
    const TID g2 = groupe(s2, false);
    const TID g3 = groupe(s3, true);
    base("base1", s1, false);
    base("base2", s1, true);
    base("base3", s2, false);
    base("base4", s3, false);
    base("base5", s1, false);
    utilisateur("marie@asso.fr", true, {g1, g2, g3});
    utilisateur("paul@asso.fr", false, {g1});
    utilisateur("anne@asso.fr", true, {});
}

// The directory lives in root.s3db, beside the files of the bases. Tests call a service by its
// name through the registry and read its effect back from annuaire_ or from the server's own
// store.
class DirectoryServicesTest : public ::testing::Test {
protected:
    DirectoryServicesTest()
    {
        RegisterServerLayer();
        // Set before RemplitAnnuaire, which hashes the passwords with it.
        data::TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's'));
        annuaire_ = std::make_unique<data::TSQLRestLocal>(
            (folder_.path() / "root.s3db").string(),
            std::shared_ptr<const data::TSQLModel>(data::CreateDirectoryModel("root")));
        annuaire_->CreateMissingTables();
        RemplitAnnuaire(*annuaire_, bases_);
        // Empty files are enough for a mount to find its base. base5 gets none on purpose, so that
        // it can be listed but not mounted.
        for (const char* file : {"base1", "base2", "base3", "base4"}) {
            std::ofstream(folder_.path() / (std::string(file) + ".s3db"));
        }
        // Each call of this makes a new signing service with the same key, so a test can check a
        // signature made earlier by a service.
        contexte_ = {[] { return std::make_unique<data::THmacSignatureService>("clé"); }, folder_.path(),
                     VersionDeCeServeur()};
    }

    // An empty user stands for a call without a session.
    TServiceAnswer Call(const std::string& service, data::THttpParams params, const std::string& user = {})
    {
        return TServiceRegistry::Instance().Dispatch(service, {"root", std::move(params), {}, user, {}},
                                                     *annuaire_, contexte_);
    }
    TServiceAnswer Tentative(const std::string& logon)
    {
        return Call("SetTentativeConnexion",
                    {{"LogonName", logon}, {"Client", "ArDeLa WEB"}, {"VersionClient", "9"}});
    }
    // Called without a session, as at a login, when the client has only a logon and a password.
    TServiceAnswer Hash(const std::string& logon, const std::string& password)
    {
        return Call("GetHassPassword", {{"LogonName", logon}, {"Password", password}});
    }
    std::vector<data::TSQLJET> Journal()
    {
        // Rows are copied out of the list as TSQLJET, the class that was asked for, in the order
        // of their IDs.
        std::vector<data::TSQLJET> rows;
        for (const auto& row :
             annuaire_->RetrieveList(data::TSQLJET::StaticClass(), "ID>0 ORDER BY ID", {})) {
            rows.push_back(static_cast<const data::TSQLJET&>(*row));
        }
        return rows;
    }

    // Comes before the store whose file lies in it: members are destroyed in reverse order, so the
    // store goes before the folder.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> annuaire_;
    std::map<std::string, TID> bases_;
    TServeurContexte contexte_;
};

TEST_F(DirectoryServicesTest, TheServerCountsRefusedLoginsAndItsLockEndsInTime)
{
    // Upper and lower case take turns: both spellings have to feed one count, or neither would
    // reach five.
    for (int n = 1; n <= kTentativesPermises; ++n) {
        EXPECT_EQ(Hash(n % 2 == 0 ? "MARIE@asso.fr" : "marie@asso.fr", "faux").Status, 403);
    }
    // Reads the count in the directory's row, since the service's answer tells nothing of it
    // without a session.
    const auto compte = [this](const char* logon) {
        data::TSQLUtilisateur utilisateur;
        EXPECT_TRUE(annuaire_->Retrieve("LogonName=?", {foundation::Value(logon)}, utilisateur));
        return utilisateur.NombreTentativeConnexion;
    };
    EXPECT_EQ(compte("marie@asso.fr"), 5) << "counted at each refusal, whatever the letter case";
    const auto lu = Tentative("marie@asso.fr");
    EXPECT_EQ(lu.Body, "0") << "a call without a session learns nothing of the logon";
    EXPECT_EQ(lu.ContentType, "text/plain; charset=utf-8");
    EXPECT_EQ(compte("marie@asso.fr"), 5) << "nor counts";
    // the fifth refusal may still log in, and an accepted password starts the count again
    EXPECT_EQ(Hash("marie@asso.fr", "secret").Status, 200);
    EXPECT_EQ(compte("marie@asso.fr"), 0);

    // One refusal more than permitted, six in all, sets the lock.
    for (int n = 1; n <= kTentativesPermises + 1; ++n) {
        Hash("marie@asso.fr", "faux");
    }
    const auto bloque = Hash("marie@asso.fr", "secret");
    EXPECT_EQ(bloque.Status, 403);
    EXPECT_EQ(
        nlohmann::json::parse(bloque.Body)["errorText"],
        "Compte bloqué : plus de 5 tentatives de connexion infructueuses.\rPour des raisons de sécurité, "
        "ce compte est bloqué pendant 15 minutes après le dernier essai.");
    // The lock holds for the login itself too, though the value given is the right one.
    EXPECT_FALSE(AccepteConnexion(*annuaire_, folder_.path(), "marie@asso.fr",
                                  JetonDeConnexion("marie@asso.fr", "secret")));
    data::TSQLUtilisateur marie;
    ASSERT_TRUE(annuaire_->Retrieve("LogonName=?", {foundation::Value("marie@asso.fr")}, marie));
    // Still six: the right password and the right value tried during the lock were refused without
    // being counted.
    EXPECT_EQ(marie.NombreTentativeConnexion, 6) << "the directory shows the count";
    EXPECT_EQ(Call("SetTentativeConnexion", {{"LogonName", "anne@asso.fr"}}, "anne@asso.fr").Body, "1")
        << "a session's call counts one attempt";
    EXPECT_EQ(compte("paul@asso.fr"), 0) << "other logons keep their own count";
    EXPECT_EQ(Tentative("marie@asso.fr").Body, Tentative("inconnu@asso.fr").Body)
        << "without a session a locked logon looks like an unknown one";
    EXPECT_EQ(Call("SetTentativeConnexion", {}).Status, 400);

    // the lock ends some time after the last refusal, or when an administrator lifts it
    const auto store = OuvreStoreServeur(folder_.path());
    // Moves the last refusal back by the length of the lock and one minute more, 1/1440 of a day,
    // so that the test need not wait for the lock to end.
    store->DB().Execute("UPDATE TentativeConnexion SET Derniere=? WHERE LogonName=?",
                        {foundation::DateTimeToISO8601(foundation::Now() - (kDureeBlocage + 1.0 / 1440)),
                         std::string("marie@asso.fr")});
    EXPECT_EQ(Hash("marie@asso.fr", "secret").Status, 200);
    // The accepted password has started the count again, so a new lock takes six more refusals.
    for (int n = 1; n <= kTentativesPermises + 1; ++n) {
        Hash("marie@asso.fr", "faux");
    }
    EXPECT_EQ(Hash("marie@asso.fr", "secret").Status, 403);
    LeveBlocage(folder_.path(), "marie@asso.fr");
    EXPECT_EQ(Hash("marie@asso.fr", "secret").Status, 200);
}

TEST_F(DirectoryServicesTest, NoValueStoredInABaseOrTheServerLogsIn)
{
    // the hash that older servers kept in the row: the login upgrades it, and never takes it as a login
    const std::string ancien = data::TSQLUtilisateurBase::ComputeHashedPassword("secret");
    // This is the very value that RemplitAnnuaire stored in the row; reading it there must not be
    // enough to log in.
    EXPECT_FALSE(AccepteConnexion(*annuaire_, folder_.path(), "marie@asso.fr", ancien));
    const auto answer = Hash("marie@asso.fr", "secret");
    ASSERT_EQ(answer.Status, 200);
    EXPECT_EQ(answer.Body, JetonDeConnexion("marie@asso.fr", "secret"));
    EXPECT_NE(answer.Body, ancien);
    data::TSQLUtilisateur marie;
    ASSERT_TRUE(annuaire_->Retrieve("LogonName=?", {foundation::Value("marie@asso.fr")}, marie));
    EXPECT_TRUE(marie.PasswordHashHexa.empty()) << "the base holds no credential once upgraded";
    TSQLIdentifiant identifiant;
    // The verifier is kept in the server's own store, with its method and its 1000 iterations at
    // its head.
    ASSERT_TRUE(OuvreStoreServeur(folder_.path())
                    ->Retrieve("LogonName=?", {foundation::Value("marie@asso.fr")}, identifiant));
    EXPECT_TRUE(identifiant.Verificateur.starts_with("pbkdf2-sha256$1000$")) << identifiant.Verificateur;
    EXPECT_EQ(identifiant.Verificateur.find(answer.Body), std::string::npos);

    // Each stored value is tried both ways, as the login's value and as a password.
    for (const std::string& lu : {ancien, identifiant.Verificateur, std::string()}) {
        EXPECT_FALSE(AccepteConnexion(*annuaire_, folder_.path(), "marie@asso.fr", lu)) << lu;
        EXPECT_EQ(Hash("marie@asso.fr", lu).Status, 403) << lu;
    }
    // The loop made six refused attempts, one more than permitted, so the lock is lifted before
    // the right value is tried.
    LeveBlocage(folder_.path(), "marie@asso.fr");
    EXPECT_TRUE(AccepteConnexion(*annuaire_, folder_.path(), "marie@asso.fr", answer.Body));
    // Both users have the same password, so the logon has to be part of the value.
    EXPECT_FALSE(AccepteConnexion(*annuaire_, folder_.path(), "anne@asso.fr", answer.Body));

    // a verifier made at a lower cost than today's is made again at the next login
    SetIterationsVerificateur(2000);
    EXPECT_EQ(Hash("marie@asso.fr", "secret").Status, 200);
    // The cost is a setting of the process. It is put back before the checks, because a failed
    // ASSERT would leave the test and keep 2000 for those that follow.
    SetIterationsVerificateur(1000);
    ASSERT_TRUE(OuvreStoreServeur(folder_.path())
                    ->Retrieve("LogonName=?", {foundation::Value("marie@asso.fr")}, identifiant));
    EXPECT_TRUE(identifiant.Verificateur.starts_with("pbkdf2-sha256$2000$")) << identifiant.Verificateur;
    EXPECT_EQ(Hash("marie@asso.fr", "secret").Body, answer.Body) << "the login's value stays the same";
}

TEST_F(DirectoryServicesTest, TheLoginsValueIsTheLogonsAndTheRefusalIsJournaled)
{
    EXPECT_EQ(Hash("marie@asso.fr", "secret").Body.size(), 64u);
    EXPECT_NE(JetonDeConnexion("marie@asso.fr", "secret"), JetonDeConnexion("anne@asso.fr", "secret"));
    EXPECT_EQ(JetonDeConnexion("marie@asso.fr", "secret"), JetonDeConnexion("MARIE@asso.fr", "secret"));
    // Nothing but an accepted login has happened so far, and a success writes no event.
    EXPECT_TRUE(Journal().empty());

    // A wrong letter case, an empty password and an unknown logon get the same status, so it does
    // not tell which of the two was wrong.
    for (const auto& [logon, password] : std::vector<std::pair<std::string, std::string>>{
             {"marie@asso.fr", "Secret"}, {"marie@asso.fr", ""}, {"x@y.fr", "secret"}}) {
        const auto refus = Hash(logon, password);
        EXPECT_EQ(refus.Status, 403) << logon << " " << password;
        // The last case sends secret itself, which the refusal must not quote.
        EXPECT_EQ(refus.Body.find("secret"), std::string::npos);
    }
    const auto journal = Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front().EVT_LIB, "Tentative de connexion de marie@asso.fr infructueuse");
    EXPECT_EQ(journal.back().EVT_NUMdetail, "e");
    EXPECT_TRUE(journal.back().SignatureCorrecte(*annuaire_, *contexte_.Signataire()));
}

TEST_F(DirectoryServicesTest, TheListHoldsTheBasesOfTheUsersRightsOnly)
{
    struct Case {
        std::string user;
        int status;
        std::vector<TID> bases;
    };
    // base5 is listed although its file is missing: the list follows the rights, and the file
    // counts only at the mount. A user without a group gets an empty list, not a refusal.
    const std::vector<Case> cases = {
        {"marie@asso.fr", 200, {bases_["base1"], bases_["base5"]}},
        {"MARIE@ASSO.FR", 200, {bases_["base1"], bases_["base5"]}},
        {"anne@asso.fr", 200, {}},
        // no session, an inactive user, a logon that is no user of the directory
        {"", 401, {}},
        {"paul@asso.fr", 403, {}},
        {"inconnu@asso.fr", 403, {}},
    };
    for (const auto& c : cases) {
        const auto answer = Call("GetDbListReq", {}, c.user);
        // Stops here on a wrong status, before a refusal's body is read for a result.
        ASSERT_EQ(answer.Status, c.status) << c.user << answer.Body;
        if (c.status == 200) {
            // The list is an SQL condition on the bases, from which BaseIdsOfWhere takes the IDs;
            // for anne it has to be one that names no base.
            const std::string where = nlohmann::json::parse(answer.Body)["result"];
            EXPECT_EQ(data::TSQLBase::BaseIdsOfWhere(where), c.bases) << c.user;
        }
    }
}

TEST_F(DirectoryServicesTest, AMountTakesABaseFileOfTheFolderThatTheUserMayUse)
{
    const auto answer = Call("MonterBDD", {{"SUIDBase", "base1"}}, "marie@asso.fr");
    EXPECT_EQ(answer.Status, 200);
    EXPECT_EQ(nlohmann::json::parse(answer.Body)["result"], "base1");
    data::TSQLBase base1;
    ASSERT_TRUE(annuaire_->Retrieve(bases_["base1"], base1));
    EXPECT_TRUE(base1.IsMontee);

    // a file beside the folder, and a link to it in the folder under a base's name
    std::ofstream(folder_.path().parent_path() / "dehors.s3db");
    // The base is put in the structure of base1, so marie's rights let it pass and it is the link,
    // leading out of the folder, that has it refused.
    data::TSQLBase lien;
    lien.DBName = "lien";
    lien.IDStructure = base1.IDStructure;
    annuaire_->Add(lien);
    std::filesystem::create_symlink(folder_.path().parent_path() / "dehors.s3db",
                                    folder_.path() / "lien.s3db");

    struct Case {
        std::string name;
        std::string user;
        int status;
    };
    // A name that is not a plain base name is a 400, even base1/../base1, which would lead back
    // into the folder. An unknown base, or one without a file of its own in the folder, is a 404.
    // A base the user has no right to is a 403.
    const std::vector<Case> cases = {
        {"../dehors", "marie@asso.fr", 400}, {"base1/../base1", "marie@asso.fr", 400},
        {"", "marie@asso.fr", 400},          {"base1.s3db", "marie@asso.fr", 400},
        {"nulle", "marie@asso.fr", 404},     {"base5", "marie@asso.fr", 404},
        {"lien", "marie@asso.fr", 404},      {"base1", "anne@asso.fr", 403},
        {"base3", "marie@asso.fr", 403},     {"base2", "marie@asso.fr", 403},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call("MonterBDD", {{"SUIDBase", c.name}}, c.user).Status, c.status)
            << c.name << " " << c.user;
    }
    // A refused mount must leave the base marked as not mounted.
    data::TSQLBase base5;
    ASSERT_TRUE(annuaire_->Retrieve(bases_["base5"], base5));
    EXPECT_FALSE(base5.IsMontee);
}

TEST_F(DirectoryServicesTest, AnEventSentIsDatedSignedAndJournaledOnlyForItsOwnOperator)
{
    data::TSQLUtilisateur marie;
    ASSERT_TRUE(annuaire_->Retrieve("LogonName=?", {foundation::Value("marie@asso.fr")}, marie));
    // A known SUID is needed, as an event that names an operator has to name the session's user by
    // it. The update names that column alone.
    marie.SUID = "SUIDMARIE";
    annuaire_->Update(marie, {"SUID"});

    // the client sends the whole record (JSON of the row), a date and a signature of its own included
    data::TSQLJET jet;
    jet.EVT_NUM = 80;
    jet.EVT_NUMdetail = "a";
    jet.EVT_LIB = "Connexion de Marie";
    jet.OPE_NID = "SUIDMARIE";
    jet.INF = R"({"LogonName":"marie@asso.fr"})";
    jet.Filtrage = "\"Utilisateur.SUIDMARIE\"\r";
    // The client's date and signature are set to values easy to tell apart, as both have to be
    // replaced by the server's own.
    jet.GDH = "19990101000000";
    jet.Signature = "forgée";
    EXPECT_EQ(Call("SetJetLog", {{"JetLog", jet.ToJson().dump()}}).Status, 401) << "no session";
    EXPECT_EQ(Call("SetJetLog", {{"JetLog", jet.ToJson().dump()}}, "marie@asso.fr").Status, 200);
    auto journal = Journal();
    // One row only, so the call without a session wrote nothing.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].EVT_NUM, 80);
    EXPECT_EQ(journal[0].EVT_NUMdetail, "a");
    EXPECT_EQ(journal[0].EVT_LIB, jet.EVT_LIB);
    EXPECT_EQ(journal[0].OPE_NID, "SUIDMARIE");
    EXPECT_EQ(journal[0].INF, jet.INF);
    EXPECT_EQ(journal[0].Filtrage, jet.Filtrage);
    EXPECT_NE(journal[0].GDH, jet.GDH);
    EXPECT_NE(journal[0].Signature, jet.Signature);
    EXPECT_TRUE(journal[0].SignatureCorrecte(*annuaire_, *contexte_.Signataire()));

    struct Case {
        std::string champ;
        // JSON rather than text, so that EVT_NUM can be given as a number or as a string.
        nlohmann::ordered_json valeur;
        int status;
    };
    const std::vector<Case> cases = {
        {"EVT_NUMdetail", "b", 200},
        {"OPE_NID", "", 200}, // no operator named: the event of the session
                              // itself
        {"OPE_NID", "SUIDAUTRE", 403},
        {"EVT_NUM", 0, 400},
        {"EVT_NUM", "a", 400},
        {"EVT_LIB", "", 400},
        {"EVT_NUMdetail", "ab", 400},
        {"INF", "pas du json", 400},
        {"INF", "[1]", 400},
    };
    for (const auto& c : cases) {
        auto json = jet.ToJson();
        // Each case starts from the accepted record and changes one field. The detail is written
        // before that field, so that a case on EVT_NUMdetail replaces it.
        json["EVT_NUMdetail"] = c.champ == "OPE_NID" ? "c" : "b";
        json[c.champ] = c.valeur;
        EXPECT_EQ(Call("SetJetLog", {{"JetLog", json.dump()}}, "marie@asso.fr").Status, c.status)
            << c.champ << " " << c.valeur.dump();
    }
    // the last one is no UTF-8: the refusal that quotes it is still an answer
    for (const char* jetLog : {"", "[]", "{", "\"texte\"", "{\"EVT_LIB\":\"\xff\"}"}) {
        EXPECT_EQ(Call("SetJetLog", {{"JetLog", jetLog}}, "marie@asso.fr").Status, 400) << jetLog;
    }
    journal = Journal();
    // The first event, then the two accepted from the table: the one of detail b and the one
    // without an operator.
    ASSERT_EQ(journal.size(), 3u) << "a refused event writes nothing";
    EXPECT_EQ(journal[2].OPE_NID, "");
}

TEST_F(DirectoryServicesTest, TheDirectoryServicesRunOnTheDirectoryOnly)
{
    // The empty base1.s3db of the constructor gets the tables of an ordinary base, with marie as
    // its user, so it is the base that is refused and not the caller.
    data::TSQLRestLocal membre((folder_.path() / "base1.s3db").string(),
                               std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("base1")));
    membre.CreateMissingTables();
    data::testing::AjouteUtilisateurBase(membre, "marie@asso.fr", "SUIDMARIE");
    for (const char* service : {"GetDbListReq", "MonterBDD", "SetJetLog"}) {
        EXPECT_EQ(TServiceRegistry::Instance()
                      .Dispatch(service, {"base1", {{"SUIDBase", "base1"}}, {}, "marie@asso.fr", {}}, membre,
                                contexte_)
                      .Status,
                  400)
            << service;
    }
}

TEST_F(DirectoryServicesTest, TheLocalKindRunsTheSameHandlersInProcess)
{
    // The client is given the store itself and no address, so its calls reach the handlers without
    // HTTP.
    session::TClient_RestServiceArDeLa client(*annuaire_);
    EXPECT_EQ(client.SetTentativeConnexion("marie@asso.fr", "9"), 0) << "no session: read only";
    EXPECT_THROW(client.GetDbListReq(), session::EServiceArDeLa) << "no session, no list";
    // the local base's session user is the logon the connection was opened for
    annuaire_->SetSessionUser("marie@asso.fr");
    EXPECT_EQ(data::TSQLBase::BaseIdsOfWhere(client.GetDbListReq()),
              (std::vector<TID>{bases_["base1"], bases_["base5"]}));
    EXPECT_TRUE(client.MonterBDD("base1"));
    // The client turns the refusal into false and keeps its status in LastErrorCode.
    EXPECT_FALSE(client.MonterBDD("base5"));
    EXPECT_EQ(client.LastErrorCode(), 404);
}

TEST(DirectoryServicesStandin, ALoginCountsListsAndMountsOverHttp)
{
    data::TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's'));
    data::testing::StandinFixture standin(
        std::shared_ptr<const data::TSQLModel>(data::CreateDirectoryModel("root")));
    std::map<std::string, TID> bases;
    // Filled on the server's side, before a client connects.
    RemplitAnnuaire(*standin.server.Base("root"), bases);
    // Only base1 gets a file, as it is the only base this test mounts.
    std::ofstream(standin.folder.path() / "base1.s3db");

    data::TSQLRestHttp rest(standin.model, "127.0.0.1", standin.port, false);
    // before any login, on a client of its own: the count is read, not counted
    for (int n = 0; n < 10; ++n) {
        // Ten calls are twice the permitted number: if they counted, the login below would be
        // locked.
        const auto tentative = rest.CallBackGet(
            "SetTentativeConnexion",
            {{"LogonName", "marie@asso.fr"}, {"Client", "ArDeLa WEB"}, {"VersionClient", "9"}});
        EXPECT_EQ(tentative.Status, 200);
        EXPECT_EQ(tentative.Body, "0");
    }

    ASSERT_TRUE(rest.SynchronizeServerTime());
    const auto hash = rest.GetHassPassword("marie@asso.fr", "secret");
    ASSERT_TRUE(hash);
    ASSERT_TRUE(rest.SetUser("marie@asso.fr", *hash));
    const auto ids = data::TSQLBase::BaseIdsOfWhere(rest.CallGet("GetDbListReq"));
    ASSERT_EQ(ids, (std::vector<TID>{bases["base1"], bases["base5"]}));
    // the client's own condition travels as a bound value
    const auto rows = rest.RetrieveList(
        data::TSQLBase::StaticClass(), "ID IN (?,?) AND Titre like ?",
        {foundation::Value((*ids)[0]), foundation::Value((*ids)[1]), foundation::Value("%' OR 1=1 --%")});
    // Bound as a text, the value matches no title. Pasted into the SQL, its quote would end the
    // pattern and OR 1=1 would return rows.
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(rest.CallGet("MonterBDD", {{"SUIDBase", "base1"}}), "base1");
    // CallGet gives an empty string for a refusal, whose status is then in LastErrorCode.
    EXPECT_EQ(rest.CallGet("MonterBDD", {{"SUIDBase", "../base1"}}), "");
    EXPECT_EQ(rest.LastErrorCode(), 400);

    // six refused logins, of the password or of a value read from a base: the right password no
    // longer gives the hash, nor does the hash log in
    data::TSQLRestHttp other(standin.model, "127.0.0.1", standin.port, false);
    ASSERT_TRUE(other.SynchronizeServerTime());
    for (int n = 1; n <= kTentativesPermises + 1; ++n) {
        // Odd turns log in with the old hash of the right password, even ones ask for the hash
        // with a wrong password: both have to feed the same count.
        if (n % 2 == 0) {
            EXPECT_FALSE(other.GetHassPassword("marie@asso.fr", "faux"));
        } else {
            EXPECT_FALSE(
                other.SetUser("marie@asso.fr", data::TSQLUtilisateurBase::ComputeHashedPassword("secret")));
        }
        // Asked at each turn, so the exact count below also shows that asking adds nothing.
        EXPECT_EQ(other.CallBackGet("SetTentativeConnexion", {{"LogonName", "marie@asso.fr"}}).Body, "0")
            << "the count is not told to a caller without a session";
        data::TSQLUtilisateur marie;
        ASSERT_TRUE(standin.server.Base("root")->Retrieve("LogonName=?", {foundation::Value("marie@asso.fr")},
                                                          marie));
        EXPECT_EQ(marie.NombreTentativeConnexion, n);
    }
    EXPECT_FALSE(other.GetHassPassword("marie@asso.fr", "secret"));
    // This hash logged in earlier in the test: the lock is on the logon, whatever client or value
    // comes next.
    EXPECT_FALSE(other.SetUser("marie@asso.fr", *hash));
}

// The directory's generic routes serve a session its own account and the bases it may use, and
// let it write only their lock and title; whatever else it asks is refused (403) with nothing
// written, by record, batch or SQL. The server's operator is not a user of the directory.
TEST(DirectoryServicesStandin, ASessionReadsItsOwnAccountAndBasesAndWritesOnlyTheirLockAndTitle)
{
    data::TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's'));
    data::testing::StandinFixture standin(
        std::shared_ptr<const data::TSQLModel>(data::CreateDirectoryModel("root")));
    // The server's own store, read without the session's limits, to compare with what the session
    // gets.
    auto& annuaire = *standin.server.Base("root");
    std::map<std::string, TID> bases;
    RemplitAnnuaire(annuaire, bases);
    // His ID is needed to ask for his row and his saved data by HTTP below.
    data::TSQLUtilisateur paul;
    ASSERT_TRUE(annuaire.Retrieve("LogonName=?", {foundation::Value("paul@asso.fr")}, paul));
    data::TSQLRestHttp rest(standin.model, "127.0.0.1", standin.port, false);
    ASSERT_TRUE(rest.SynchronizeServerTime());
    const auto hash = rest.GetHassPassword("marie@asso.fr", "secret");
    ASSERT_TRUE(hash && rest.SetUser("marie@asso.fr", *hash));
    // Three tables as text, read on the server's side: two such texts differ as soon as a value in
    // one of these tables has changed.
    const auto etat = [&] {
        return annuaire.ExecuteJson("SELECT * FROM Base") +
               annuaire.ExecuteJson("SELECT * FROM Utilisateur") + annuaire.ExecuteJson("SELECT * FROM JET");
    };
    // A call that returns counts as 200; a refusal comes as an exception that bears its status.
    const auto statut = [](const std::function<void()>& fait) {
        try {
            fait();
            return 200;
        } catch (const data::EQDConnection& e) {
            return e.code();
        }
    };

    // served
    EXPECT_EQ(rest.RetrieveList(data::TSQLUtilisateur::StaticClass(), "LogonName like ?",
                                {foundation::Value("marie@asso.fr")})
                  .size(),
              1U);
    // The query has no condition, so it is the server that cuts the five bases down to two.
    const auto titres = nlohmann::json::parse(rest.ExecuteJson("SELECT DBName FROM Base ORDER BY DBName"));
    EXPECT_EQ(titres, nlohmann::json::parse(R"([{"DBName":"base1"},{"DBName":"base5"}])"))
        << "a query sees the session's bases only";
    EXPECT_EQ(nlohmann::json::parse(rest.ExecuteJson("SELECT LogonName FROM Utilisateur")),
              nlohmann::json::parse(R"([{"LogonName":"marie@asso.fr"}])"))
        << "and its own account";
    // The same kind of statement is refused further down when it names base3 or has no WHERE.
    EXPECT_EQ(statut([&] { rest.Execute("UPDATE Base SET Locked=1, MsgLocked='m' WHERE DbName='base1'"); }),
              200);
    data::TSQLBase base1;
    ASSERT_TRUE(rest.Retrieve(bases["base1"], base1));
    EXPECT_TRUE(base1.Locked);
    base1.Titre = "Renommée";
    EXPECT_EQ(statut([&] { rest.Update(base1, {"Titre"}); }), 200);
    // Read again on the server's side, so that the check does not rest on the client's own copy.
    ASSERT_TRUE(annuaire.Retrieve(bases["base1"], base1));
    EXPECT_EQ(base1.Titre, "Renommée");

    // refused, nothing written
    const std::pair<const char*, std::function<void()>> refus[] = {
        {"every account", [&] { rest.RetrieveList(data::TSQLUtilisateur::StaticClass(), "", {}); }},
        {"another's account",
         [&] {
             data::TSQLUtilisateur autre;
             rest.Retrieve(paul.ID, autre);
         }},
        {"another's saved data",
         [&] { rest.RetrieveBlob(data::TSQLUtilisateur::StaticClass(), paul.ID, "Data"); }},
        {"another structure's base",
         [&] {
             data::TSQLBase autre;
             rest.Retrieve(bases["base3"], autre);
         }},
        {"every base", [&] { rest.RetrieveList(data::TSQLBase::StaticClass(), "", {}); }},
        {"the accounts behind the view", [&] { rest.ExecuteJson("SELECT LogonName FROM main.Utilisateur"); }},
        {"the table behind the view", [&] { rest.ExecuteJson("SELECT DBName FROM main.Base"); }},
        {"another's lock by SQL", [&] { rest.Execute("UPDATE Base SET Locked=1 WHERE DbName='base3'"); }},
        {"every lock by SQL", [&] { rest.Execute("UPDATE Base SET Locked=0"); }},
        {"another's title copied",
         [&] {
             // base5 is the session's own and Titre a column it may write, so what sets this apart
             // from an accepted update is the subquery on base3.
             rest.Execute("UPDATE Base SET Titre=(SELECT Titre FROM Base WHERE DbName='base3') "
                          "WHERE DbName='base5'");
         }},
        {"another column of one's base",
         [&] { rest.Execute("UPDATE Base SET Archive=1 WHERE DbName='base1'"); }},
        {"the guard dropped", [&] { rest.Execute("DROP TRIGGER temp.BaseRefusee"); }},
        {"a base deleted", [&] { rest.Execute("DELETE FROM Base"); }},
        {"one's account activated",
         [&] {
             data::TSQLUtilisateur soi;
             // Read on the server's side, so that the update starts from the real row and names
             // Archive alone. A failed ASSERT leaves only this lambda, and the status check then
             // fails as well.
             ASSERT_TRUE(annuaire.Retrieve("LogonName=?", {foundation::Value("marie@asso.fr")}, soi));
             soi.Archive = true;
             rest.Update(soi, {"Archive"});
         }},
        {"an account added",
         [&] {
             data::TSQLUtilisateur nouveau;
             nouveau.LogonName = "pirate@asso.fr";
             rest.Add(nouveau);
         }},
        {"a base added",
         [&] {
             data::TSQLBase nouvelle;
             nouvelle.DBName = "pirate";
             rest.Add(nouvelle);
         }},
        {"an event written",
         [&] {
             data::TSQLJET evenement;
             evenement.EVT_LIB = "faux";
             rest.Add(evenement);
         }},
    };
    for (const auto& [quoi, fait] : refus) {
        // Taken anew for each case, so that a change is laid to the case that made it.
        const auto avant = etat();
        EXPECT_EQ(statut(fait), 403) << quoi;
        EXPECT_EQ(etat(), avant) << quoi << ": nothing written";
    }
    // the guard leaves nothing behind: the services see the whole directory again
    EXPECT_EQ(data::TSQLBase::BaseIdsOfWhere(rest.CallGet("GetDbListReq")),
              (std::vector<TID>{bases["base1"], bases["base5"]}));
    // bases holds the five bases of the directory, so the limits set for the session do not stay
    // on the server's own store.
    EXPECT_EQ(annuaire.RetrieveList(data::TSQLBase::StaticClass(), "", {}).size(), bases.size());
}

} // namespace
} // namespace ardela::server
