// The support team's services on the server's side: the console's text cut into the statements
// SQLite would run and every run written to the trail, on the reference base too; a user outside
// the support team refused by the handlers themselves, in process and over the stand-in, with
// nothing changed and the attempt in the trail; a chart replaced by another year's whole.
#include "server/services/assistance.h"

#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/sql_piste_audit.h"
#include "data/sql/sqlite_database.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "server/directory/directory_services.h"
#include "server/registration.h"
#include "session/services/client_rest_service_ardela.h"
#include "standin_server.h"
#include "standin_signature.h"
#include "support/assistance/services_assistance.h"
#include "testing/data/base_users.h"
#include "testing/data/process_state.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace ardela::server {
namespace {

using foundation::Value;

// The same name serves as the base's file, the root of its model and the base named in each
// service call, so these agree.
constexpr const char* kRacine = "asso";
constexpr const char* kSupport = "support@editeur.fr";
constexpr const char* kTresorier = "tresorier@asso.fr";
constexpr const char* kMotDePasse = "mot de passe assez long";

class AssistanceTest : public ::testing::Test {
protected:
    AssistanceTest()
    {
        RegisterServerLayer();
        // Membership of the support team comes down to one logon. This check and the password salt
        // are process-wide, which is why the destructor resets them.
        SetTestMembreAssistanceServeur([](const std::string& logon) { return logon == kSupport; });
        data::TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's'));
        base_ = ardela::testing::CreateMemberBase(fichier_.string(), kRacine);
        data::testing::AjouteUtilisateurBase(*base_, kSupport, "SUID-support", 1);
        data::testing::AjouteUtilisateurBase(*base_, kTresorier, "SUID-tresorier", 1);
        // The passwords serve the tests that log in over HTTP; calls through Appelle pass a logon
        // without one.
        EnregistreMotDePasse(folder_.path(), kTresorier, kMotDePasse);
        EnregistreMotDePasse(folder_.path(), kSupport, kMotDePasse);
        for (const data::TID annee : {2023, 2024}) {
            data::TSQLExercices exercice;
            // The year itself is the ID, so accounts and service parameters can name a year simply
            // as 2023.
            exercice.ID = annee;
            exercice.Intitule = std::to_string(annee);
            base_->Add(exercice, true, true);
        }
        // The two charts differ on purpose: 2023 has three accounts, 2024 has two, and 512000 is
        // in both. A copy that merged instead of replacing would leave 401000 behind or double
        // 512000.
        for (const auto& [annee, numero] : std::vector<std::pair<data::TID, std::string>>{
                 {2023, "512000"}, {2023, "512100"}, {2023, "706000"}, {2024, "401000"}, {2024, "512000"}}) {
            data::TSQLPlanComptableOfficiel compte;
            compte.Exercice.value = annee;
            compte.Numero = numero;
            compte.Intitule = "Compte " + numero;
            base_->Add(compte);
        }
        // A scratch table outside the model, for the console to write to.
        base_->DB().Execute("CREATE TABLE T (v TEXT)");
    }
    ~AssistanceTest() override
    {
        SetTestMembreAssistanceServeur({});
        data::testing::ResetProcessState();
    }

    TServiceAnswer Appelle(const std::string& service, data::THttpParams params, const char* logon = kSupport)
    {
        // Dispatches straight to the handler with the logon as given, without HTTP or a login. A
        // refusal seen through this method therefore comes from the server's side of the call and
        // not from the client.
        const TServeurContexte contexte{
            [this] { return standin::StandinSignature(folder_.path()).Signataire(); }, folder_.path(),
            VersionDeCeServeur()};
        return TServiceRegistry::Instance().Dispatch(service, {kRacine, std::move(params), {}, logon, {}},
                                                     *base_, contexte);
    }
    // Target "0" is the current base and "1" the reference base, BP.s3db in the same folder.
    TServiceAnswer Console(const std::string& sql, const char* cible = "0", const char* logon = kSupport)
    {
        return Appelle("ExecuteSQLAssistance", {{"SQL", sql}, {"Description", "essai"}, {"Cible", cible}},
                       logon);
    }

    std::vector<std::string> Valeurs()
    {
        // The rowid gives the order of insertion, so the result shows the order in which the
        // statements ran as well as their effect.
        return base_->DB().FirstColumnTexts("SELECT v FROM T ORDER BY rowid");
    }
    std::size_t Evenements(const std::string& action)
    {
        // Callers compare counts taken before and after a call, so events already in the trail do
        // not matter.
        return base_->RetrieveRows<data::TSQLPisteAudit>("Action=?", {Value(action)}).size();
    }
    // The attempts of the treasurer to call a service refused to him.
    std::size_t Tentatives(const std::string& service)
    {
        std::size_t nombre = 0;
        for (const auto& evenement :
             base_->RetrieveRows<data::TSQLPisteAudit>("CreatedUser=?", {Value(std::string(kTresorier))})) {
            // The service refused is named in the event's text, as in
            // NomEcran="QuickCheckAssistance". Matching the closing quote too keeps a longer name
            // from counting.
            nombre += evenement.Data.find("NomEcran=\"" + service + "\"") != std::string::npos ? 1 : 0;
        }
        return nombre;
    }
    std::vector<std::string> Plan(data::TID annee)
    {
        std::vector<std::string> numeros;
        for (const auto& compte : base_->RetrieveRows<data::TSQLPlanComptableOfficiel>(
                 "Exercice=? ORDER BY Numero", {Value(annee)})) {
            numeros.push_back(compte.Numero);
        }
        return numeros;
    }

    // The order counts: fichier_ is built from the folder's path, and base_ closes its file before
    // the folder is removed.
    ardela::testing::TempFolder folder_;
    std::filesystem::path fichier_ = folder_.path() / (std::string(kRacine) + ".s3db");
    std::unique_ptr<data::TSQLRestLocal> base_;
};

TEST_F(AssistanceTest, TheConsoleRunsTheStatementsSQLiteWouldEndAndAuditsEveryRun)
{
    // executees counts the statements that succeeded, erreur tells whether one failed, and valeurs
    // is the whole content of T after the run.
    struct Cas {
        std::string sql;
        std::int64_t executees;
        bool erreur;
        std::vector<std::string> valeurs;
    };
    // Only a semicolon that ends a statement for SQLite may cut the text, not one in a literal, a
    // comment or a trigger's body. The trigger case thus counts 3: CREATE, INSERT and DROP. Its
    // INSERT adds "w" and the trigger then adds "t;". In the first case SQLite reads the
    // double-quoted "v" as text, because no column can be meant there.
    const std::vector<Cas> cas = {
        {"INSERT INTO T VALUES ('a;b'); INSERT INTO T VALUES (\"v\")", 2, false, {"a;b", "v"}},
        {"INSERT INTO T VALUES ('x') /* ; */; -- fin ; pas une instruction\n", 1, false, {"x"}},
        // a comment ends at its line: the line break is kept, the statement after it runs
        {"INSERT INTO T VALUES ('a') -- premier\n; INSERT INTO T\nVALUES ('b')", 2, false, {"a", "b"}},
        // empty pieces are not sent: no error for them
        {";; INSERT INTO T VALUES ('y'); ; ;\n;", 1, false, {"y"}},
        {"INSERT INTO T VALUES ('l''apostrophe;')", 1, false, {"l'apostrophe;"}},
        {"CREATE TRIGGER g AFTER INSERT ON T BEGIN INSERT INTO T VALUES ('t;'); SELECT 1; END; "
         "INSERT INTO T VALUES ('w'); DROP TRIGGER g",
         3,
         false,
         {"w", "t;"}},
        // the first failure stops the run; what ran before it stays
        {"INSERT INTO T VALUES ('p'); INSERT INTO Absente VALUES (1); INSERT INTO T VALUES ('q')",
         1,
         true,
         {"p"}},
        {"ATTACH DATABASE '" + (folder_.path() / "autre.s3db").string() + "' AS autre", 0, true, {}},
    };
    for (const auto& c : cas) {
        // T is emptied for each case, and the trail is counted after that, so the direct DELETE
        // cannot disturb the comparison.
        base_->DB().Execute("DELETE FROM T");
        const auto avant = Evenements("TPASendSQL");
        const auto answer = Console(c.sql);
        // A statement that fails is still a run that was answered: the status is 200 and SQLite's
        // message comes in Erreur.
        ASSERT_EQ(answer.Status, 200) << c.sql << " " << answer.Body;
        const auto result = nlohmann::json::parse(answer.Body)["result"];
        EXPECT_EQ(result["Executees"], c.executees) << c.sql;
        EXPECT_EQ(result["Erreur"].get<std::string>().empty(), !c.erreur) << c.sql << " " << result.dump();
        auto valeurs = Valeurs();
        EXPECT_EQ(valeurs, c.valeurs) << c.sql;
        // One event for a run, whatever its number of statements, and also when it fails or runs
        // none, as with ATTACH.
        EXPECT_EQ(Evenements("TPASendSQL"), avant + 1) << "every run is audited: " << c.sql;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "autre.s3db")) << "no other file is reached";
    // Separators and comments alone leave nothing to run, so the call is refused with 400 and adds
    // no event.
    for (const std::string vide : {"", "  ; ;; -- rien\n /* ; */"}) {
        const auto avant = Evenements("TPASendSQL");
        EXPECT_EQ(Console(vide).Status, 400) << "no empty statement is sent: " << vide;
        EXPECT_EQ(Evenements("TPASendSQL"), avant);
    }
}

TEST_F(AssistanceTest, ARunOnTheReferenceBaseIsAuditedInTheBaseToo)
{
    {
        // The inner scope closes this connection before the console opens the same file.
        data::SqliteDatabase bp((folder_.path() / "BP.s3db").string(), false);
        bp.Execute("CREATE TABLE Constante (ValeurSt TEXT)");
    }
    // The statement writes to BP.s3db, but its event is expected in the member base, so the trail
    // is counted there.
    const auto avant = base_->RetrieveRows<data::TSQLPisteAudit>("", {}).size();
    const auto answer = Console("INSERT INTO Constante VALUES ('BP;')", "1");
    ASSERT_EQ(answer.Status, 200) << answer.Body;
    data::SqliteDatabase bp((folder_.path() / "BP.s3db").string(), true);
    EXPECT_EQ(bp.FirstColumnTexts("SELECT ValeurSt FROM Constante"), std::vector<std::string>{"BP;"});
    const auto piste = base_->RetrieveRows<data::TSQLPisteAudit>("", {});
    // Exactly one more event, and as the last row it is the one examined below.
    ASSERT_EQ(piste.size(), avant + 1);
    EXPECT_EQ(piste.back().Action, "TPASendSQL");
    EXPECT_EQ(piste.back().CreatedUser, kSupport);
    // The event names the base that was reached; the match stops at the first letters of the
    // label.
    EXPECT_NE(piste.back().Data.find("NomBase=\"Base de param"), std::string::npos) << piste.back().Data;
}

TEST_F(AssistanceTest, AUserOutsideTheSupportTeamIsRefusedByEveryHandlerAndTheAttemptIsAudited)
{
    // The parameters are ones a support member could send, so the 403 comes from the logon and not
    // from a faulty request. The DELETE would empty both charts if it ran.
    const std::vector<std::pair<std::string, data::THttpParams>> appels = {
        {"ExecuteSQLAssistance", {{"SQL", "DELETE FROM PlanComptableOfficiel"}, {"Cible", "0"}}},
        {"RecopiePlanAssistance",
         {{"Table", "PlanComptableOfficiel"}, {"Source", "2023"}, {"Exercice", "2024"}}},
        {"EffacePlansUtilisateursAssistance", {{"Plans", "Interne"}, {"Exercice", "2024"}}},
        {"QuickCheckAssistance", {}},
    };
    for (const auto& [service, params] : appels) {
        const auto avant = Tentatives(service);
        const auto answer = Appelle(service, params, kTresorier);
        EXPECT_EQ(answer.Status, 403) << service << " " << answer.Body;
        EXPECT_EQ(Tentatives(service), avant + 1) << service;
    }
    // Both charts are as the constructor left them: the refusal came before any change.
    EXPECT_EQ(Plan(2024), (std::vector<std::string>{"401000", "512000"}));
    EXPECT_EQ(Plan(2023).size(), 3U);

    // the same over HTTP, called directly as a client would
    standin::StandinServer standin(folder_.path());
    data::TSQLRestHttp rest(std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine)),
                            "127.0.0.1", standin.Start(), false);
    // The login follows a fixed order: the server's time first, then the password's hash, then
    // SetUser with that hash.
    ASSERT_TRUE(rest.SynchronizeServerTime());
    const auto hash = rest.GetHassPassword(kTresorier, kMotDePasse);
    ASSERT_TRUE(hash && rest.SetUser(kTresorier, *hash));
    session::TClient_RestServiceArDeLa services(rest);
    // The sum over the three services called below; each refusal must add one attempt, hence + 3.
    const auto avant = Tentatives("ExecuteSQLAssistance") + Tentatives("RecopiePlanAssistance") +
                       Tentatives("EffacePlansUtilisateursAssistance");
    // The client functions turn the server's refusal into an exception, and the status remains
    // readable in LastErrorCode.
    EXPECT_THROW(support::ExecuteSQLAssistance(services, "DELETE FROM PlanComptableOfficiel", "",
                                               support::TCibleConsole::BaseCourante),
                 session::EServiceArDeLa);
    EXPECT_EQ(services.LastErrorCode(), 403);
    EXPECT_THROW(support::RecopiePlanAssistance(services, "PlanComptableOfficiel", 2023, 2024),
                 session::EServiceArDeLa);
    EXPECT_THROW(support::EffacePlansUtilisateursAssistance(services, "Analytiques", 2024),
                 session::EServiceArDeLa);
    EXPECT_EQ(Tentatives("ExecuteSQLAssistance") + Tentatives("RecopiePlanAssistance") +
                  Tentatives("EffacePlansUtilisateursAssistance"),
              avant + 3);
    EXPECT_EQ(Plan(2024), (std::vector<std::string>{"401000", "512000"}));
    EXPECT_EQ(Plan(2023).size(), 3U);
}

TEST_F(AssistanceTest, OverTheStandinAMemberRunsTheConsoleAndTheQuickCheckAsInProcess)
{
    standin::StandinServer standin(folder_.path());
    data::TSQLRestHttp rest(std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine)),
                            "127.0.0.1", standin.Start(), false);
    ASSERT_TRUE(rest.SynchronizeServerTime());
    const auto hash = rest.GetHassPassword(kSupport, kMotDePasse);
    ASSERT_TRUE(hash && rest.SetUser(kSupport, *hash));
    session::TClient_RestServiceArDeLa services(rest);
    const auto avant = Evenements("TPASendSQL");
    // Three pieces: an insert whose literal holds a semicolon, a comment alone, which is skipped,
    // and an insert into a table that does not exist. That makes 1 executed and an error, as in
    // process.
    const auto resultat = support::ExecuteSQLAssistance(
        services, "INSERT INTO T VALUES ('http;') ; -- fin\n; INSERT INTO Absente VALUES (1)", "par HTTP",
        support::TCibleConsole::BaseCourante);
    EXPECT_EQ(resultat.Executees, 1);
    EXPECT_FALSE(resultat.Erreur.empty());
    EXPECT_EQ(Valeurs(), std::vector<std::string>{"http;"});
    EXPECT_EQ(Evenements("TPASendSQL"), avant + 1);
    // SQLite answers a quick check of a sound database with the single row "ok".
    EXPECT_EQ(support::QuickCheckAssistance(services), std::vector<std::string>{"ok"});
}

TEST_F(AssistanceTest, AChartIsReplacedWholeByTheChartOfAnotherYearThatExists)
{
    // Read before the copy, so that the new rows' IDs can be compared with those of their source.
    const auto anciens = base_->RetrieveRows<data::TSQLPlanComptableOfficiel>("Exercice=2023", {});
    const auto answer =
        Appelle("RecopiePlanAssistance",
                {{"Table", "PlanComptableOfficiel"}, {"Source", "2023"}, {"Exercice", "2024"}});
    ASSERT_EQ(answer.Status, 200) << answer.Body;
    // 401000, which 2024 alone had, is gone and 512000 is there once: the chart was replaced, not
    // merged.
    EXPECT_EQ(Plan(2024), (std::vector<std::string>{"512000", "512100", "706000"}));
    EXPECT_EQ(Plan(2023), (std::vector<std::string>{"512000", "512100", "706000"}));
    for (const auto& copie : base_->RetrieveRows<data::TSQLPlanComptableOfficiel>("Exercice=2024", {})) {
        // The copies must be rows of their own. Taking over an ID of 2023 would mean that the
        // source's row had been moved or overwritten.
        EXPECT_TRUE(std::none_of(anciens.begin(), anciens.end(), [&](const auto& a) {
            return a.ID == copie.ID;
        })) << "new IDs";
    }
    // a year that is not in the base, or a closed one, changes nothing
    base_->DB().Execute("UPDATE Exercices SET Cloturee=1 WHERE ID=2023");
    // 2022 is not in the base, 2023 is closed and may not be written to, and the last pair names
    // one year as both source and target.
    for (const auto& [source, exercice] : {std::pair{"2022", "2024"}, {"2024", "2023"}, {"2024", "2024"}}) {
        const auto refus =
            Appelle("RecopiePlanAssistance",
                    {{"Table", "PlanComptableOfficiel"}, {"Source", source}, {"Exercice", exercice}});
        EXPECT_EQ(refus.Status, 400) << source << "->" << exercice << " " << refus.Body;
        // Both charts keep their three accounts, so a refused copy has not already emptied its
        // target.
        EXPECT_EQ(Plan(2024).size(), 3U);
        EXPECT_EQ(Plan(2023).size(), 3U);
    }
    // The table's name arrives as text from the caller, so a real table that is no chart must be
    // refused too.
    EXPECT_EQ(
        Appelle("RecopiePlanAssistance", {{"Table", "Personne"}, {"Source", "2023"}, {"Exercice", "2024"}})
            .Status,
        400)
        << "only the charts of the years";
}

} // namespace
} // namespace ardela::server
