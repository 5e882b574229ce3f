// Who the handlers serve: every service, on the local kind (in process) and over the stand-in,
// called with no session, by a user without the right, by a user of another sector and by the
// user who holds the right. Only the last is served; the others are refused before any work.
#include "data/connection/qd_connection.h"
#include "data/connection/qd_synopse_statement_http.h"
#include "data/errors/qd_exceptions.h"
#include "data/files/record_fichier_texte.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/records_directory.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/sql_batch.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "server/directory/directory_services.h"
#include "server/dispatch/droits_tables.h"
#include "server/dispatch/server_store.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "server/services/genere_compta.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/reference_tables.h"
#include "session/services/record_a_traiter.h"
#include "session/services/service_local.h"
#include "standin_server.h"
#include "standin_users.h"
#include "testing/data/base_users.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <utility>

namespace ardela::server {
namespace {

using foundation::Value;

// One name serves three purposes: the stem of the base's file (asso.s3db), the first segment of
// the URLs (/asso/...) and the value sent as SUIDBase. They have to agree, so the tests build all
// three from this constant.
constexpr const char* kRacine = "asso";
constexpr const char* kMotDePasse = "mot de passe assez long";

// Who calls: none for no session.
enum class Qui { SansSession, SansDroit, AutreSecteur, AvecDroit };
// The holder of the right comes last: for a given service or route, the refusals are then observed
// on data that his served call has not yet changed.
constexpr Qui kQui[] = {Qui::SansSession, Qui::SansDroit, Qui::AutreSecteur, Qui::AvecDroit};

const char* Logon(Qui qui)
{
    switch (qui) {
    case Qui::SansDroit:
        return "sans@asso.fr";
    case Qui::AutreSecteur:
        return "autre@asso.fr";
    case Qui::AvecDroit:
        return "droit@asso.fr";
    default:
        // SansSession ends here. The empty logon becomes the session user of the in-process calls,
        // and Suid then gives the bare prefix "SUID-".
        return "";
    }
}

std::string Suid(Qui qui)
{
    return std::string("SUID-") + Logon(qui);
}

// One call of a service by one of the callers: its parameters and body, which may name the
// caller (its own SUID, its own generation request).
struct Appel {
    std::string Service;
    // A function rather than a list, because some services are told who calls: SetATraiter
    // receives the caller's SUID and GenereCompta the ID of his own generation request.
    std::function<data::THttpParams(Qui)> Params;
    // Also selects the verb over HTTP: an empty body makes SurLeServeur::Statut send a GET, a body
    // that is not empty makes it send a POST.
    std::string Body;
};

// A call whose parameters are the same for every caller.
Appel Fixe(std::string service, data::THttpParams params, std::string body = {})
{
    // The lambda owns the parameters and returns a copy, so the same Appel can be sent again for
    // another caller, in process and then over HTTP.
    return {std::move(service), [params = std::move(params)](Qui) { return params; }, std::move(body)};
}

// Each test starts from a new base in a temporary folder, with two sectors and three users who
// share one password. The right user and the user without rights both belong to sector 1, so only
// their rights tell them apart; the third belongs to the second sector. The rows the services work
// on are in fiscal year 2024 and sector 1.
class AutorisationTest : public ::testing::Test {
protected:
    AutorisationTest()
    {
        // This registration, the password salt and the signature settings below are set through
        // free or static functions, not on the fixture. They therefore outlive the object, which
        // is why the destructor finishes with ResetProcessState.
        RegisterServerLayer();
        data::TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's'));
        base_ = ardela::testing::CreateMemberBase(Fichier(), kRacine);
        data::TSQLSecteur::InitializeTable(*base_);
        // Many tests further down write this sector as the literal 2, both to give rows to it and
        // to grant rights on it, so its ID has to come out as 2. Adding another sector before it
        // would break them.
        const data::TID deux = ardela::testing::AddSector(*base_, "Deux");
        // He is put in sector 1 like the right user. The extra last argument is what makes him
        // differ from that user, who is added below without it.
        data::testing::AjouteUtilisateurBase(*base_, Logon(Qui::SansDroit), Suid(Qui::SansDroit), 1, true);
        data::testing::AjouteUtilisateurBase(*base_, Logon(Qui::AutreSecteur), Suid(Qui::AutreSecteur), deux);
        data::testing::AjouteUtilisateurBase(*base_, Logon(Qui::AvecDroit), Suid(Qui::AvecDroit), 1);
        // A person exists in two places: as a row of the base, added above, and as a password
        // registered in the folder, added here. Both are needed to log in to this base and be
        // served. A later test relies on the split by registering a password for a logon that has
        // no row.
        for (Qui qui : {Qui::SansDroit, Qui::AutreSecteur, Qui::AvecDroit}) {
            EnregistreMotDePasse(folder_.path(), Logon(qui), kMotDePasse);
        }
        data::SetSignatureSettings({std::string(48, 'k')});
        // The organisation's own SUID, S1, is what a SignFile request is measured against: the
        // request naming S1 is served, and the one naming S2 in TheRequestCannotNameAnotherUser
        // gets 403. The signature settings come first because SignatureServiceLocale is
        // dereferenced in this call.
        data::TSQLConfig::SetValeur(*base_, *data::SignatureServiceLocale(), "Structure.SUID", 0, 0, "", "",
                                    Value(std::string("S1")));
        ardela::testing::AddDefaultFiscalYear(*base_, 2024);
        data::TSQLSaisie saisie;
        saisie.Exercice.value = 2024;
        saisie.Secteur.value = 1;
        saisie_ = base_->Add(saisie);
        data::TSQLEcriture ligne;
        ligne.Exercice.value = 2024;
        ligne.Secteur.value = 1;
        ligne_ = base_->Add(ligne);
        data::TSQLPersonne donateur;
        donateur.Secteur.value = 1;
        donateur_ = base_->Add(donateur);
        // One generation request per user, identical but for its owner. All three ask for 2024 and
        // sector 1, so when GenereCompta is refused for another user's request, year and sector
        // cannot be the reason. SansSession owns none, and has no entry in the map.
        for (Qui qui : {Qui::SansDroit, Qui::AutreSecteur, Qui::AvecDroit}) {
            data::TSQLUtilisateurBase utilisateur;
            // The helper that added the users is not asked for their IDs, so the row is found
            // again by its logon.
            base_->Retrieve("LogonName=?", {Value(Logon(qui))}, utilisateur);
            data::TSQLParametreGeneration demande;
            demande.Utilisateur.value = utilisateur.ID;
            demande.Exercice.value = 2024;
            demande.Secteur.value = 1;
            demandes_[qui] = base_->Add(demande);
        }
    }

    ~AutorisationTest() override
    {
        // A generation may still be running after its reply came back. Waiting here, in the
        // destructor's body, comes before the process state is reset and before the base and the
        // folder are destroyed as members, so the work does not lose them while it runs.
        AttendGenerationsEnCours();
        data::testing::ResetProcessState();
    }

    std::string Fichier() const { return (folder_.path() / (std::string(kRacine) + ".s3db")).string(); }

    // The services whose work needs a right, each with the parameters of a request that the
    // right user is served.
    std::vector<Appel> AppelsAvecDroit() const
    {
        // Writes the list of IDs as a JSON array of one element: 12 becomes "[12]".
        const auto ids = [](data::TID id) { return "[" + std::to_string(id) + "]"; };
        return {
            Fixe("GenereEcritures", {{"Table", "Saisie"}, {"IDs", ids(saisie_)}}),
            Fixe("PointerEcritures", {{"Releve", "R1"},
                                      {"DateValeur", ""},
                                      {"Pointer", "1"},
                                      {"IDs", ids(ligne_)},
                                      {"LogonName", "x"},
                                      {"ModifReleve", "1"},
                                      {"ModifDateValeur", "0"},
                                      {"ModifPointer", "1"}}),
            {"GenereCompta",
             [this](Qui qui) {
                 // Without a session there is no request of one's own, and demandes_.at would
                 // throw for SansSession. Borrowing the right user's request, which is valid, also
                 // means that the 401 can come from the missing session alone.
                 const Qui demandeur = qui == Qui::SansSession ? Qui::AvecDroit : qui;
                 return data::THttpParams{{"IDParametreGeneration", std::to_string(demandes_.at(demandeur))}};
             },
             {}},
            Fixe("RebuildTable", {{"TableName", "Personne"}}),
            Fixe("UpdateChampsPersos", {{"TableName", "Personne"}}),
            Fixe("SignFile",
                 {{"FileName", "a.txt"},
                  {"EmailDestinataire", "a@b.fr"},
                  {"SUIDStructure", "S1"},
                  {"SUIDBase", kRacine},
                  {"NomAffichage", "A"}},
                 "contenu"),
            {"SetATraiter",
             [](Qui qui) {
                 // The SUID sent is the caller's own, so the user without the right is not refused
                 // for naming someone else. That other refusal has its own case in
                 // TheRequestCannotNameAnotherUser.
                 return data::THttpParams{{"ATraiter", R"({"TypeTraitement":0,"Demandeur":"x"})"},
                                          {"SUIDUtilisateur", Suid(qui)}};
             },
             {}},
            Fixe("FinaliseCerfaAnnee", {{"AnneeCivile", "2024"}}),
            Fixe("FinaliseCerfaPersonne", {{"Numero", std::to_string(donateur_)},
                                           {"DebutPeriode", "01/01/2024"},
                                           {"FinPeriode", "31/12/2024"}}),
            Fixe("SendSauvegarde", {{"SUIDBase", kRacine}}),
            Fixe("RGPD_DroitOubli", {{"Table", "Personne"}, {"ID", std::to_string(donateur_)}}),
        };
    }

    // The services that any user of the base is served.
    static std::vector<Appel> AppelsUtilisateur()
    {
        // SetQuestionnaire has to stay first, since TheRequestCannotNameAnotherUser takes it by
        // index 0. Its answer names the user "AUTRE" on purpose: that test checks that the stored
        // row carries the session user's SUID instead.
        return {
            Fixe("SetQuestionnaire", {{"Questionnaire", R"({"Reponse":"oui","SUIDUtilisateur":"AUTRE"})"}}),
            Fixe("SetLastLogMajArDeLa", {{"SUIDClient", "C"}, {"Value", "3"}}),
            Fixe("GetLastLogMajArDeLa", {{"SUIDClient", "C"}}),
            Fixe("getDataObjet", {{"ID", "1"}}),
            Fixe("SetVivant", {{"UserSUID", "U"}}),
            // the record service checks the rights of each table itself
            Fixe("CRUD", {{"SQLTableName", "Personne"}}, R"({"Fonction":"R","SQLTableName":"Personne"})"),
        };
    }

    // The status of the call in process: the local base's session user is the caller's logon.
    int EnProcessus(const Appel& appel, Qui qui)
    {
        // A new connection to the same file for this one call. The session user is set on it and
        // disappears with it, so one caller's identity reaches neither the next call nor base_.
        data::TSQLRestLocal base(
            Fichier(), std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine)), true);
        base.SetSessionUser(Logon(qui));
        return session::ServiceLocal()(base, appel.Service, appel.Params(qui), appel.Body).Status;
    }

    // Declared before base_, so destroyed after it: the connection to the file is closed before
    // the folder that holds the file goes.
    ardela::testing::TempFolder folder_;
    // The tests' own connection. No session user is set on it: it prepares rows and reads results
    // back whatever the rights of the caller under test, which lets a test check what a refused
    // request left behind.
    std::unique_ptr<data::TSQLRestLocal> base_;
    data::TID saisie_ = 0;
    data::TID ligne_ = 0;
    data::TID donateur_ = 0;
    // Holds the three users of the base. Reading it with at() for SansSession throws, hence the
    // substitution made for GenereCompta.
    std::map<Qui, data::TID> demandes_;
};

// Over HTTP: the caller's own login on the base's root, then the call with its session.
class SurLeServeur {
public:
    // Start gives the port that the client needs, so the server has to be constructed first. It
    // serves the fixture's folder, hence the same file as base_ and the in-process calls: a change
    // made by one is seen by the other.
    explicit SurLeServeur(const std::filesystem::path& dossier)
        : standin_(dossier), client_("127.0.0.1", standin_.Start())
    {}

    int Statut(const Appel& appel, Qui qui)
    {
        httplib::Headers headers;
        // Without a session no Authorization header is sent at all, rather than one with an empty
        // token.
        if (qui != Qui::SansSession) {
            headers.emplace("Authorization", "Bearer " + Jeton(Logon(qui)));
        }
        // The same encoded parameters travel in one of two places: in a header when the body is
        // taken by the content, in the URL otherwise.
        const std::string query = data::THttpTransport::Query(appel.Params(qui));
        const std::string path = std::string("/") + kRacine + "/" + appel.Service;
        if (!appel.Body.empty()) {
            headers.emplace("X-ArDeLa-Parametres", query);
            return client_.Post(path, headers, appel.Body, "application/octet-stream")->status;
        }
        // The query is appended with nothing between, so Query has to supply its own question
        // mark.
        return client_.Get(path + query, headers)->status;
    }

private:
    std::string Jeton(const std::string& logon)
    {
        // The reference creates an empty entry on first use and is then filled in place, so a
        // logon logs in once per SurLeServeur and keeps its session for later calls. This is why a
        // right granted in the middle of a test is tried with the old token. A failed login leaves
        // the entry empty, and the next call tries again.
        auto& jeton = jetons_[logon];
        if (jeton.empty()) {
            jeton = data::testing::SessionToken(client_, kRacine, logon, kMotDePasse);
            // EXPECT rather than ASSERT: the fatal form returns from the function without a value,
            // which a function returning a string does not allow.
            EXPECT_FALSE(jeton.empty()) << logon;
        }
        return jeton;
    }

    // Order matters: members are initialised as declared, whatever the initialiser list says, and
    // the client's port comes from the started server.
    standin::StandinServer standin_;
    httplib::Client client_;
    std::map<std::string, std::string> jetons_;
};

// The two statuses keep two situations apart: 401 when nobody is identified, 403 when the caller
// is known but may not do this. A service that answered 403 to an unidentified caller would fail
// here, although it refused.
void VerifieRefus(int statut, Qui qui, const std::string& quoi)
{
    if (qui == Qui::SansSession) {
        EXPECT_EQ(statut, 401) << quoi;
    } else {
        EXPECT_EQ(statut, 403) << quoi;
    }
}

TEST_F(AutorisationTest, OnlyTheUserWithTheRightOnTheSectorIsServed)
{
    SurLeServeur serveur(folder_.path());
    for (const auto& appel : AppelsAvecDroit()) {
        for (Qui qui : kQui) {
            // Eight calls per service, four callers by two routes. The in-process call comes
            // first, so the HTTP call of the right user repeats work that has just been done.
            for (const bool http : {false, true}) {
                const int statut = http ? serveur.Statut(appel, qui) : EnProcessus(appel, qui);
                const std::string quoi = appel.Service + (http ? " (HTTP) " : " (local) ") + Logon(qui) +
                                         " " + std::to_string(statut);
                if (qui == Qui::AvecDroit) {
                    // Being served means no more here than not being turned away: another status
                    // passes, since the test bears on access and not on the outcome of the work.
                    // The repeated HTTP call, for instance, may find its subject already treated.
                    EXPECT_TRUE(statut != 401 && statut != 403) << quoi;
                } else {
                    VerifieRefus(statut, qui, quoi);
                }
            }
        }
    }
}

TEST_F(AutorisationTest, TheOtherServicesServeTheUsersOfTheBaseOnly)
{
    SurLeServeur serveur(folder_.path());
    // a logon that the server knows, but that is no user of this base
    EnregistreMotDePasse(folder_.path(), "ailleurs@asso.fr", kMotDePasse);
    for (const auto& appel : AppelsUtilisateur()) {
        for (const bool http : {false, true}) {
            // Captures the service and the route of the current turn by reference, so it is valid
            // within this turn of the loop only.
            const auto statut = [&](Qui qui) {
                return http ? serveur.Statut(appel, qui) : EnProcessus(appel, qui);
            };
            EXPECT_EQ(statut(Qui::SansSession), 401) << appel.Service << http;
            for (Qui qui : {Qui::SansDroit, Qui::AvecDroit}) {
                const int servi = statut(qui);
                EXPECT_TRUE(servi != 401 && servi != 403)
                    << appel.Service << " " << Logon(qui) << " " << servi;
            }
        }
        // Tried in process, where the session user is simply declared: this logon has a password
        // in the folder but no row in the base. The answer has to be 403 and not 401, as somebody
        // is identified but is no user here. The parameters of these services ignore the caller,
        // so passing AvecDroit to Params gives him nothing.
        data::TSQLRestLocal base(
            Fichier(), std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine)), true);
        base.SetSessionUser("ailleurs@asso.fr");
        EXPECT_EQ(
            session::ServiceLocal()(base, appel.Service, appel.Params(Qui::AvecDroit), appel.Body).Status,
            403)
            << appel.Service;
    }
}

TEST_F(AutorisationTest, TheRequestCannotNameAnotherUser)
{
    // a job for another user's SUID, another user's generation request, another organisation's folder
    const Appel appels[] = {
        {"SetATraiter",
         [](Qui) {
             // The caller is the right user, who may use this service with his own SUID; the SUID
             // of the user without rights is then the sole ground for the 403.
             return data::THttpParams{{"ATraiter", R"({"TypeTraitement":0})"},
                                      {"SUIDUtilisateur", Suid(Qui::SansDroit)}};
         },
         {}},
        {"GenereCompta",
         [this](Qui) {
             // This request is for 2024 and sector 1, where the caller holds the right, so it is
             // its owner that has the call refused.
             return data::THttpParams{
                 {"IDParametreGeneration", std::to_string(demandes_.at(Qui::SansDroit))}};
         },
         {}},
        {"SignFile",
         [](Qui) {
             // The same request as the served one of AppelsAvecDroit, except for an empty
             // recipient and S2 in place of S1.
             return data::THttpParams{{"FileName", "a.txt"},
                                      {"EmailDestinataire", ""},
                                      {"SUIDStructure", "S2"},
                                      {"SUIDBase", kRacine},
                                      {"NomAffichage", "A"}};
         },
         "contenu"},
    };
    for (const auto& appel : appels) {
        EXPECT_EQ(EnProcessus(appel, Qui::AvecDroit), 403) << appel.Service;
    }
    // The status alone would not show that the refusal came before the work: a folder named S2
    // would mean that something had been prepared for the other organisation.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "Serveur" / "FichiersSignes" / "S2"));
    // the answer to the questionnaire is kept as the session user's
    ASSERT_EQ(EnProcessus(AppelsUtilisateur()[0], Qui::AvecDroit), 200);
    // The answers are kept in the server's own store, opened from the folder, and not in the
    // member base, so base_ cannot be used to read them.
    const auto reponses =
        OuvreStoreServeur(folder_.path())->RetrieveRows<session::TSQLReponseQuestion>("", {});
    // Fatal, because the next line reads the first element. It also shows that one call wrote one
    // row.
    ASSERT_EQ(reponses.size(), 1U);
    EXPECT_EQ(reponses[0].SUIDUtilisateur, Suid(Qui::AvecDroit));
}

// The receipt of one person acts on the person's own sector too, read from the base: the right on
// the general sector alone does not reach a donor of another sector, nor the right on his sector
// alone the numbering of the whole base.
TEST_F(AutorisationTest, AReceiptOfAPersonNeedsTheRightOnThePersonsOwnSector)
{
    SurLeServeur serveur(folder_.path());
    data::TSQLPersonne donateur;
    donateur.Secteur.value = 2;
    // A donor of sector 2, to set beside donateur_, who is in sector 1. With two users each
    // holding one of the two sectors, this gives the crossings the test needs.
    const data::TID deDeux = base_->Add(donateur);
    const auto recu = [](data::TID personne) {
        return Fixe("FinaliseCerfaPersonne", {{"Numero", std::to_string(personne)},
                                              {"DebutPeriode", "01/01/2024"},
                                              {"FinPeriode", "31/12/2024"}});
    };
    // The first value is the status in process, the second over HTTP, so one comparison checks
    // both routes. The language does not fix which of the two arguments is evaluated first: an
    // expectation must hold whichever call ran before the other.
    const auto statuts = [&](const Appel& appel, Qui qui) {
        return std::make_pair(EnProcessus(appel, qui), serveur.Statut(appel, qui));
    };
    const auto refuse = std::make_pair(403, 403);
    // the right on sector 1 only, the right on sector 2 only
    EXPECT_EQ(statuts(recu(deDeux), Qui::AvecDroit), refuse);
    // He holds the right on the donor's sector, 2, but not on sector 1, so he is refused as well.
    // The line above is the opposite case: the right on 1 without the one on 2.
    EXPECT_EQ(statuts(recu(deDeux), Qui::AutreSecteur), refuse);
    // Here both needed rights are on sector 1, and he has neither.
    EXPECT_EQ(statuts(recu(donateur_), Qui::AutreSecteur), refuse);
    // Read after the three refusals and before the served call at the end, which is expected to
    // succeed and could leave rows of its own.
    EXPECT_TRUE(base_->RetrieveRows<data::TSQLHistoriqueDonSynthese>("", {}).empty()) << "nothing fixed";
    // an unknown person is a request refused as such, whoever asks
    EXPECT_EQ(statuts(recu(deDeux + 1000), Qui::AvecDroit), std::make_pair(400, 400));
    // once he holds the right on sector 2 too, he is served
    data::TSQLDroitsSecteur deuxieme;
    // Rights are rows of their own, linked to the user by his SUID. This one is added beside his
    // rights on sector 1 and replaces nothing.
    deuxieme.SUIDUtilisateurBase = Suid(Qui::AvecDroit);
    deuxieme.Secteur.value = 2;
    deuxieme.DroitsFichier = data::TDroitsFichier::All();
    base_->Add(deuxieme);
    // The HTTP call uses the token obtained earlier in this test, so the new right counts without
    // a new login: rights are not frozen when the session opens.
    EXPECT_EQ(statuts(recu(deDeux), Qui::AvecDroit), std::make_pair(200, 200));
}

// Forgetting changes the subject and, for a family, each of its persons: the manager of personal
// data needs the right to change the rows of every one of their sectors, read from the base.
TEST_F(AutorisationTest, AForgettingNeedsTheRightOnEverySectorItChanges)
{
    SurLeServeur serveur(folder_.path());
    data::TSQLFamille famille;
    famille.Intitule = "Foyer";
    famille.Secteur.value = 1;
    const data::TID foyer = base_->Add(famille);
    data::TSQLPersonne membre;
    membre.Nom = "Secteur deux";
    membre.Famille.value = foyer;
    membre.Secteur.value = 2;
    // The family is in sector 1 and this member in sector 2. The family's own row therefore looks
    // harmless to the right user, and only its members show that the change reaches a sector where
    // he has no right.
    const data::TID deDeux = base_->Add(membre);
    const auto oubli = [](const char* table, data::TID id) {
        return Fixe("RGPD_DroitOubli", {{"Table", table}, {"ID", std::to_string(id)}});
    };
    const auto statuts = [&](const Appel& appel, Qui qui) {
        return std::make_pair(EnProcessus(appel, qui), serveur.Statut(appel, qui));
    };
    const auto refuse = std::make_pair(403, 403);
    // the family's own sector is not enough, nor the right on the person's sector alone
    EXPECT_EQ(statuts(oubli("Famille", foyer), Qui::AvecDroit), refuse);
    EXPECT_EQ(statuts(oubli("Personne", deDeux), Qui::AvecDroit), refuse);
    // The reverse of the case above: the right on the member's sector, 2, without the one on the
    // family's, 1.
    EXPECT_EQ(statuts(oubli("Famille", foyer), Qui::AutreSecteur), refuse);
    EXPECT_EQ(statuts(oubli("Personne", donateur_), Qui::AutreSecteur), refuse);
    // Both tables are looked at, as forgetting a family would mark the family and its persons. A
    // single marked row would mean that a refused call had begun its work.
    EXPECT_TRUE(base_->RetrieveRows<data::TSQLPersonne>("DroitOubli<>0", {}).empty() &&
                base_->RetrieveRows<data::TSQLFamille>("DroitOubli<>0", {}).empty())
        << "nothing forgotten";
    // an unknown subject, or what is neither a person nor a family, is refused as such
    EXPECT_EQ(statuts(oubli("Personne", deDeux + 1000), Qui::AvecDroit), std::make_pair(400, 400));
    // The entry does exist, so the 400 is due to the table and not to an unknown ID. Like the
    // unknown person above, it is a faulty request, which is told apart from a missing right.
    EXPECT_EQ(statuts(oubli("Saisie", saisie_), Qui::AvecDroit), std::make_pair(400, 400));
    // with the right to change the persons of sector 2 too, the family is forgotten, then is no more
    data::TSQLDroitsSecteur deuxieme;
    deuxieme.SUIDUtilisateurBase = Suid(Qui::AvecDroit);
    deuxieme.Secteur.value = 2;
    // The right to edit alone, where the receipt test grants the whole set: it is enough for
    // forgetting, and the test would fail if a wider right were asked for.
    deuxieme.DroitsFichier = data::TDroitsFichier{data::TDroitFichier::dfEdition};
    base_->Add(deuxieme);
    EXPECT_EQ(statuts(oubli("Famille", foyer), Qui::AvecDroit), std::make_pair(200, 200));
    data::TSQLPersonne oublie;
    // The person's row is still there after the family was forgotten, with its flag set. Reading
    // the member and not the family shows that the change went from the family down to its
    // persons.
    ASSERT_TRUE(base_->Retrieve(deDeux, oublie));
    EXPECT_TRUE(oublie.DroitOubli);
}

// A batch over several tables goes over HTTP as one transaction: each row is checked against the
// caller's rights on its own table and sector, and one refused row leaves every table as it was.
TEST_F(AutorisationTest, ABatchOverSeveralTablesIsOneTransactionCheckedRowByRow)
{
    data::TSQLSaisie deDeux;
    deDeux.Exercice.value = 2024;
    deDeux.Secteur.value = 2;
    deDeux.Libelle = "avant";
    // The entry the right user may not write. It is the second row of the batch in the case where
    // SecteurDeux is true.
    const data::TID saisieDeDeux = base_->Add(deDeux);
    const auto model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine));
    standin::StandinServer standin(folder_.path());
    const int port = standin.Start();
    // Reads through base_, so what it sees does not depend on the caller's rights. The positions
    // are used again at the end: 0 is the entry of sector 1, 1 the journal of the ledger line, 2
    // the entry of sector 2.
    const auto libelles = [&] {
        data::TSQLSaisie un;
        data::TSQLSaisie deux;
        data::TSQLEcriture ligne;
        base_->Retrieve(saisie_, un);
        base_->Retrieve(saisieDeDeux, deux);
        base_->Retrieve(ligne_, ligne);
        return std::vector<std::string>{un.Libelle, ligne.Journal, deux.Libelle};
    };
    const auto initial = libelles();
    struct Cas {
        const char* Quoi;
        Qui Appelant;
        bool SecteurDeux; // the entry the batch changes after the ledger line is of sector 2
        int Statut;
    };
    // The served case has to stay last: each refusal is compared with the values read before the
    // loop, and those no longer hold once a batch has gone through.
    const Cas cas[] = {
        {"another sector's user", Qui::AutreSecteur, false, 403},
        {"a row of a sector out of the user's rights", Qui::AvecDroit, true, 403},
        {"every row within the user's rights", Qui::AvecDroit, false, 200},
    };
    for (const auto& c : cas) {
        const data::TID saisie = c.SecteurDeux ? saisieDeDeux : saisie_;
        // A new client per case, so that a case starts without the session of the one before.
        data::TSQLRestHttp rest(model, "127.0.0.1", port, false);
        ASSERT_TRUE(rest.SynchronizeServerTime());
        const auto hash = rest.GetHassPassword(Logon(c.Appelant), kMotDePasse);
        ASSERT_TRUE(hash && rest.SetUser(Logon(c.Appelant), *hash)) << c.Quoi;
        // The batch is opened for the ledger lines and then receives an entry as well, which makes
        // it a batch over two tables.
        data::TSQLBatch lot(rest, data::TSQLEcriture::StaticClass());
        data::TSQLEcriture ligne;
        // Read through base_ because the caller may have no right to read the row; the refusal
        // observed then comes from the batch itself.
        ASSERT_TRUE(base_->Retrieve(ligne_, ligne));
        ligne.Journal = "OD";
        // The ledger line goes first and is within the right user's rights. In the second case the
        // refused row therefore follows an accepted one, so "nothing written" shows that the
        // accepted update was undone too, and not merely that the batch stopped at its first row.
        lot.Update(ligne, {"Journal"});
        data::TSQLSaisie entree;
        ASSERT_TRUE(base_->Retrieve(saisie, entree));
        entree.Libelle = "par lot";
        lot.Update(entree, {"Libelle"});
        // Stands for a sending that raised nothing. On a refusal the client throws, and the
        // exception's code is the HTTP status, so both outcomes are compared with one number.
        int statut = 200;
        try {
            rest.BatchSend(lot);
        } catch (const data::EQDConnection& e) {
            statut = e.code();
        }
        EXPECT_EQ(statut, c.Statut) << c.Quoi;
        if (c.Statut != 200) {
            EXPECT_EQ(libelles(), initial) << c.Quoi << ": nothing written";
        }
    }
    const auto apres = libelles();
    EXPECT_EQ(apres[0], "par lot");
    EXPECT_EQ(apres[1], "OD") << "the ledger line went in its own table";
    // No case may change this entry: the one batch that touched it was refused, and the served one
    // was on the entry of sector 1.
    EXPECT_EQ(apres[2], initial[2]);
}

// The generic routes of the records, batches and SQL, by what each does to an entry of sector 1
// (or a grant of rights to oneself); the right user holds every right on both sectors.
TEST_F(AutorisationTest, TheGenericRoutesServeOnlyTheUserWithTheRightOnTheTableAndSector)
{
    data::TSQLDroitsSecteur deuxieme;
    deuxieme.SUIDUtilisateurBase = Suid(Qui::AvecDroit);
    deuxieme.Secteur.value = 2;
    deuxieme.DroitsCompta = data::TDroitsCompta::All();
    deuxieme.DroitsFichier = data::TDroitsFichier::All();
    base_->Add(deuxieme);
    const auto model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine));
    const auto saisie = [](data::TID secteur) {
        data::TSQLSaisie ligne;
        ligne.Exercice.value = 2024;
        ligne.Secteur.value = secteur;
        ligne.Libelle = "avant";
        return ligne;
    };
    // A route is described twice, and the two must agree: Acces and Table are put to the rights
    // check in process, while Fait carries out the operation itself over HTTP. If they drifted
    // apart, the test would compare two different things.
    struct Route {
        const char* Nom;
        TAccesTable Acces;
        const data::ClassDescriptor* Table;
        // the rest of the caller, the caller and an entry of sector 1 to delete
        std::function<void(data::TSQLRest&, Qui, data::TID)> Fait;
    };
    const std::vector<Route> routes = {
        {"lecture", TAccesTable::Lecture, &data::TSQLSaisie::StaticClass(),
         [&](data::TSQLRest& rest, Qui, data::TID) {
             data::TSQLSaisie lue;
             if (!rest.Retrieve(saisie_, lue)) {
                 // Retrieve answers false for a missing row. Turning this into an error keeps it
                 // from being counted as 200, the value statut starts from.
                 throw data::EQDConnection("absente", 404);
             }
         }},
        {"ajout", TAccesTable::Ajout, &data::TSQLSaisie::StaticClass(),
         [&](data::TSQLRest& rest, Qui, data::TID) {
             auto ligne = saisie(1);
             rest.Add(ligne);
         }},
        {"modification", TAccesTable::Edition, &data::TSQLSaisie::StaticClass(),
         [&](data::TSQLRest& rest, Qui, data::TID) {
             data::TSQLSaisie lue;
             // Read through base_: with the caller's own connection, a user without rights would
             // be stopped at the reading, and the change would not be tried. A fatal assertion in
             // this lambda leaves the lambda only, not the test.
             ASSERT_TRUE(base_->Retrieve(saisie_, lue));
             lue.Libelle = "changé";
             rest.Update(lue, {"Libelle"});
         }},
        {"suppression", TAccesTable::Suppression, &data::TSQLSaisie::StaticClass(),
         [](data::TSQLRest& rest, Qui, data::TID cible) {
             if (!rest.Delete(data::TSQLSaisie::StaticClass(), cible)) {
                 // As for the reading, a deletion that finds nothing must not pass for a served
                 // one.
                 throw data::EQDConnection("absente", 404);
             }
         }},
        {"lot", TAccesTable::Ajout, &data::TSQLSaisie::StaticClass(),
         [&](data::TSQLRest& rest, Qui, data::TID) {
             data::TSQLBatch lot(rest, data::TSQLSaisie::StaticClass());
             lot.Add(saisie(1));
             rest.BatchSend(lot);
         }},
        {"SQL", TAccesTable::Edition, &data::TSQLSaisie::StaticClass(),
         [](data::TSQLRest& rest, Qui, data::TID) { rest.Execute("UPDATE Saisie SET Libelle='SQL'"); }},
        {"requête", TAccesTable::Lecture, &data::TSQLSaisie::StaticClass(),
         [](data::TSQLRest& rest, Qui, data::TID) { rest.ExecuteJson("SELECT Libelle FROM Saisie"); }},
        {"droits à soi", TAccesTable::Ajout, &data::TSQLDroitsSecteur::StaticClass(),
         [](data::TSQLRest& rest, Qui qui, data::TID) {
             data::TSQLDroitsSecteur droits;
             // The row grants the caller all administration rights on sector 1. That it concerns
             // himself must not help him: if it were accepted, he would have raised his own rights
             // through a plain insertion.
             droits.SUIDUtilisateurBase = Suid(qui);
             droits.Secteur.value = 1;
             droits.DroitsAdmin = data::TDroitsAdmin::All();
             rest.Add(droits);
         }},
        {"ligne effacée", TAccesTable::Suppression, &data::TSQLEcriture::StaticClass(),
         [&](data::TSQLRest& rest, Qui, data::TID) {
             if (!rest.Delete(data::TSQLEcriture::StaticClass(), ligne_)) {
                 throw data::EQDConnection("absente", 404);
             }
             // Reached only after a deletion that was served, since a refusal throws before this
             // point. The line is put back through base_ under its former ID, so that ligne_ still
             // designates an existing row.
             data::TSQLEcriture remise;
             remise.ID = ligne_;
             remise.Exercice.value = 2024;
             remise.Secteur.value = 1;
             base_->Add(remise, true, true);
         }},
        {"fiche d'un autre", TAccesTable::Edition, &data::TSQLUtilisateurBase::StaticClass(),
         [](data::TSQLRest& rest, Qui, data::TID) {
             data::TSQLUtilisateurBase autre;
             // Unlike the change of an entry above, the row is read with the caller's own
             // connection, so without a session the reading already ends in a 401. For SansDroit
             // the row is his own, and giving himself the administrators' group is refused all the
             // same.
             ASSERT_TRUE(rest.Retrieve("LogonName=?", {Value("sans@asso.fr")}, autre));
             autre.GroupesVKR.Document() = nlohmann::json::array({"ADMINISTRATEURS"});
             rest.Update(autre, {"GroupesVKR"});
         }},
    };
    standin::StandinServer standin(folder_.path());
    const int port = standin.Start();
    for (const auto& route : routes) {
        for (Qui qui : kQui) {
            const std::string quoi = std::string(route.Nom) + " " + Logon(qui);
            // in process: the server's decision for the table's row of sector 1
            const auto& props =
                base_->Model().Props(static_cast<std::size_t>(base_->Model().GetTableIndex(*route.Table)));
            // Refusal is the starting value: the rights of a caller may be impossible to build, as
            // the catch of EDroitTable allows, and this then counts as a no.
            bool permis = false;
            try {
                auto droits = TDroitsTables::Pour(*base_, Logon(qui));
                // The sector is passed for the entries alone, as 1; for the other tables the
                // question is asked with 0.
                permis = droits->Permis(props, route.Acces,
                                        route.Table == &data::TSQLSaisie::StaticClass() ? 1 : 0);
            } catch (const EDroitTable&) {
            }
            EXPECT_EQ(permis, qui == Qui::AvecDroit) << quoi << " (en processus)";
            // over the stand-in, by the client of the HTTP kind
            data::TSQLRestHttp rest(model, "127.0.0.1", port, false);
            ASSERT_TRUE(rest.SynchronizeServerTime());
            // Without a session, SetUser is not called, and the requests leave with no identity.
            if (qui != Qui::SansSession) {
                const auto hash = rest.GetHassPassword(Logon(qui), kMotDePasse);
                ASSERT_TRUE(hash && rest.SetUser(Logon(qui), *hash)) << quoi;
            }
            // A new entry for each turn, so the deletion has a target that no earlier caller can
            // have removed. It is added before the rows are read below, and is thus part of what a
            // refusal must leave in place.
            auto cible = saisie(1);
            base_->Add(cible);
            const auto lignes = base_->RetrieveRows<data::TSQLSaisie>("", {});
            const auto droits = base_->RetrieveRows<data::TSQLDroitsSecteur>("", {});
            int statut = 200;
            try {
                route.Fait(rest, qui, cible.ID);
            } catch (const data::EQDConnection& e) {
                statut = e.code();
            }
            if (qui == Qui::AvecDroit) {
                EXPECT_EQ(statut, 200) << quoi;
                // The comparisons that follow are for refusals: what the right user wrote is meant
                // to have changed the rows.
                continue;
            }
            VerifieRefus(statut, qui, quoi + " (HTTP) " + std::to_string(statut));
            // Catches the route by which a user grants himself rights, which the comparison of the
            // entries would not show.
            EXPECT_EQ(base_->RetrieveRows<data::TSQLDroitsSecteur>("", {}).size(), droits.size()) << quoi;
            const auto apres = base_->RetrieveRows<data::TSQLSaisie>("", {});
            // Fatal, because the loop below reads both lists at the same index. Counting catches
            // rows added or deleted, the loop catches changed labels.
            ASSERT_EQ(apres.size(), lignes.size()) << quoi << ": nothing written";
            for (std::size_t n = 0; n < apres.size(); ++n) {
                EXPECT_EQ(apres[n].Libelle, lignes[n].Libelle) << quoi;
            }
        }
    }
    // a list holding a row of a sector the user may not read is refused whole, whatever columns
    // it asks; the rows of his own sector he reads
    data::TSQLSaisie deux = saisie(2);
    base_->Add(deux);
    for (Qui qui : {Qui::SansDroit, Qui::AutreSecteur, Qui::AvecDroit}) {
        data::TSQLRestHttp rest(model, "127.0.0.1", port, false);
        ASSERT_TRUE(rest.SynchronizeServerTime());
        const auto hash = rest.GetHassPassword(Logon(qui), kMotDePasse);
        ASSERT_TRUE(hash && rest.SetUser(Logon(qui), *hash));
        // Gives the number of rows received, or -1 for a refusal, which must be a 403. The two
        // outcomes stay distinct: an empty list would be 0, so a server that silently filtered the
        // rows out would not pass for one that refuses.
        const auto liste = [&](const std::string& where, const std::string& colonnes) {
            try {
                return static_cast<int>(
                    rest.RetrieveList(data::TSQLSaisie::StaticClass(), where, {}, colonnes).size());
            } catch (const data::EQDConnection& e) {
                EXPECT_EQ(e.code(), 403) << Logon(qui) << " " << where;
                return -1;
            }
        };
        // One entry of sector 2 exists, the one just added. The user of sector 2 and the right
        // user, granted that sector at the top of the test, therefore get 1, and the user without
        // rights gets -1.
        EXPECT_EQ(liste("Secteur=2", "ID,Libelle"), qui == Qui::SansDroit ? -1 : 1) << Logon(qui);
        // Without a condition the list contains rows of both sectors. The user of sector 2, who
        // has just read his one row, now gets -1 for the whole list instead of that row alone.
        EXPECT_EQ(liste("", "ID,Libelle") > 0, qui == Qui::AvecDroit) << Logon(qui);
        EXPECT_EQ(liste("", "") > 0, qui == Qui::AvecDroit) << Logon(qui);
    }
}

// The tables that neither the accounting nor the file rights govern, each by the right of its
// family: the closing state is the charts' manager's, the keys the server trusts and the tables
// no right covers are the administrator's, a user keeps his own folders of pieces, a signed line
// of the audit trail stays as signed. Over the stand-in, for each caller and each route: served,
// or refused (403) with nothing written.
TEST_F(AutorisationTest, TheOtherTablesNeedTheRightOfTheirFamilyAndRefuseByDefault)
{
    data::TSQLPisteAudit signee;
    signee.Intitule = "signée";
    signee.Signature = "signature";
    // Add puts the new ID into the record itself, and the cases below find the row again through
    // signee.ID; the same holds for the entry of the closed year.
    base_->Add(signee);
    data::TSQLTache aFaire;
    aFaire.Titre = "Ranger les archives";
    const data::TID stockee = base_->Add(aFaire);
    // the right user may write the entries of every sector, but none of a closed year
    data::TSQLDroitsSecteur deuxieme;
    deuxieme.SUIDUtilisateurBase = Suid(Qui::AvecDroit);
    deuxieme.Secteur.value = 2;
    deuxieme.InitToutDroit();
    base_->Add(deuxieme);
    // the user without right reads the accounts of sector 1, nothing more
    data::TSQLDroitsSecteur lecteur;
    lecteur.SUIDUtilisateurBase = Suid(Qui::SansDroit);
    lecteur.Secteur.value = 1;
    // Given so that reading rights are seen not to suffice for writing: most refusals below
    // concern a user who does have a right on the sector, though the wrong one.
    lecteur.DroitsCompta = data::TDroitsCompta{data::TDroitCompta::dcLecture};
    base_->Add(lecteur);
    const auto id = [&](Qui qui) {
        data::TSQLUtilisateurBase utilisateur;
        EXPECT_TRUE(base_->Retrieve("LogonName=?", {Value(Logon(qui))}, utilisateur));
        return utilisateur.ID;
    };
    ardela::testing::AddDefaultFiscalYear(*base_, 2022);
    // The year is closed directly on the connection, below the checks of rights, so the starting
    // state does not depend on the routes under test.
    base_->DB().Execute("UPDATE Exercices SET Cloturee=1 WHERE ID=2022");
    data::TSQLSaisie close;
    close.Exercice.value = 2022;
    close.Secteur.value = 1;
    base_->Add(close);
    const auto model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine));
    // Closes or reopens 2024 through the caller's connection. The reading has to succeed for all
    // three users, as the case "fiscal years read" states, so that the refusal bears on the
    // update.
    const auto exercice = [](data::TSQLRest& rest, bool cloturee) {
        data::TSQLExercices annee;
        ASSERT_TRUE(rest.Retrieve(2024, annee));
        annee.Cloturee = cloturee;
        rest.Update(annee, {"Cloturee"});
    };
    // An empty SUID makes the setting the organisation's, another one makes it that user's. This
    // single field separates what a user may set for himself from what needs the right.
    const auto reglage = [](data::TSQLRest& rest, const std::string& cle, const std::string& suid) {
        data::TSQLConfig ligne;
        ligne.Name = cle;
        ligne.UserSUID = suid;
        ligne.ValueData = foundation::JsonValue(nlohmann::json("S2"));
        rest.Add(ligne);
    };
    const auto dossiers = [](data::TSQLRest& rest, const std::string& suid) {
        data::TSQLLienCloud lien;
        lien.IDExercice.value = 2024;
        lien.IDSecteur.value = 1;
        lien.SUIDUtilisateur = suid;
        lien.CheminFacture = "/ailleurs";
        rest.Add(lien);
    };
    using Callers = std::vector<Qui>;
    // Three groups used by most cases below. The last is empty on purpose: the entries of a closed
    // year are refused to the right user too.
    const Callers tous{Qui::SansDroit, Qui::AutreSecteur, Qui::AvecDroit};
    const Callers droit{Qui::AvecDroit};
    const Callers personne;
    struct Cas {
        const char* Nom;
        // Also used as the name in the SELECT that reads the rows before and after, so it has to
        // be the SQL table that the route would write.
        const char* Table; // whose rows a refusal leaves as they were
        Callers Servis;
        std::function<void(data::TSQLRest&, Qui)> Fait;
    };
    // The cases run in this order, on one base, for one caller after another, so what a served
    // case leaves is there for the next ones. Closing 2024 is followed by reopening it, for
    // instance: left closed, it would have the later writes to its entries refused for another
    // reason than the one under test.
    const std::vector<Cas> cas = {
        {"fiscal years read", "Exercices", tous,
         [](data::TSQLRest& rest, Qui) {
             data::TSQLExercices annee;
             ASSERT_TRUE(rest.Retrieve(2024, annee));
         }},
        {"year closed", "Exercices", droit, [&](data::TSQLRest& rest, Qui) { exercice(rest, true); }},
        {"year reopened", "Exercices", droit, [&](data::TSQLRest& rest, Qui) { exercice(rest, false); }},
        {"year closed by SQL", "Exercices", droit,
         [](data::TSQLRest& rest, Qui) { rest.Execute("UPDATE Exercices SET Cloturee=0 WHERE ID=2024"); }},
        {"year deleted", "Exercices", droit,
         [](data::TSQLRest& rest, Qui) {
             data::TSQLBatch lot(rest, data::TSQLExercices::StaticClass());
             // Year 2023 is added after this list is built but before the cases run, and is used
             // by this case alone. Deleting it spares 2024, which the other cases need, and
             // happens once, as the single user served comes last.
             lot.Delete(2023);
             rest.BatchSend(lot);
         }},
        {"an entry of a closed year changed", "Saisie", personne,
         [&](data::TSQLRest& rest, Qui) {
             data::TSQLSaisie saisie;
             ASSERT_TRUE(base_->Retrieve(close.ID, saisie));
             saisie.Libelle = "réécrite";
             rest.Update(saisie, {"Libelle"});
         }},
        {"an entry moved into a closed year", "Saisie", personne,
         [&](data::TSQLRest& rest, Qui) {
             data::TSQLSaisie saisie;
             ASSERT_TRUE(base_->Retrieve(saisie_, saisie));
             // The entry belongs to the open year 2024 and the right user may change it. The year
             // it would go to is the closed one, so the check has to consider the new values of a
             // row as well as the stored ones.
             saisie.Exercice.value = 2022;
             rest.Update(saisie, {"Exercice"});
         }},
        {"an entry added to a closed year", "Saisie", personne,
         [](data::TSQLRest& rest, Qui) {
             data::TSQLSaisie saisie;
             saisie.Exercice.value = 2022;
             saisie.Secteur.value = 1;
             rest.Add(saisie);
         }},
        {"an entry of a closed year deleted", "Saisie", personne,
         [&](data::TSQLRest& rest, Qui) {
             data::TSQLBatch lot(rest, data::TSQLSaisie::StaticClass());
             // Goes through a batch, so the rule on closed years is seen to hold there as it does
             // for the direct updates and insertions above.
             lot.Delete(close.ID);
             rest.BatchSend(lot);
         }},
        {"the entries of a closed year by SQL", "Saisie", personne,
         [](data::TSQLRest& rest, Qui) { rest.Execute("UPDATE Saisie SET Libelle='SQL'"); }},
        {"the entries of an open year by SQL", "Saisie", droit,
         [](data::TSQLRest& rest, Qui) {
             // The counterpart of the case above, whose statement has no condition and so touches
             // the entry of 2022. Limited to 2024, the same update is served: SQL is judged by the
             // rows it reaches, not by its table alone.
             rest.Execute("UPDATE Saisie SET Libelle='SQL' WHERE Exercice=2024");
         }},
        {"a setting of one's own", "Config", tous,
         [&](data::TSQLRest& rest, Qui qui) { reglage(rest, "Ecran.Option", Suid(qui)); }},
        {"the organisation's SUID", "Config", droit,
         [&](data::TSQLRest& rest, Qui) { reglage(rest, "Structure.SUID", {}); }},
        {"a setting by SQL", "Config", droit,
         [](data::TSQLRest& rest, Qui) {
             // Refused to a user without the right although he has just been allowed, two cases
             // earlier, to add a setting under this very name.
             rest.Execute("UPDATE Config SET ValueData='S2' WHERE Name='Ecran.Option'");
         }},
        {"one's own folders", "LienCloud", tous,
         [&](data::TSQLRest& rest, Qui qui) { dossiers(rest, Suid(qui)); }},
        {"another's folders", "LienCloud", droit,
         [&](data::TSQLRest& rest, Qui) { dossiers(rest, "SUID-personne"); }},
        {"the source folder of pieces by SQL", "LienCloud", tous,
         [](data::TSQLRest& rest, Qui) { rest.Execute("UPDATE LienCloud SET CheminSourcePiece='/source'"); }},
        {"the invoice folders by SQL", "LienCloud", droit,
         [](data::TSQLRest& rest, Qui) { rest.Execute("UPDATE LienCloud SET CheminFacture='/ailleurs'"); }},
        {"a signed audit line changed", "PisteAudit", droit,
         [&](data::TSQLRest& rest, Qui) {
             data::TSQLPisteAudit ligne;
             ASSERT_TRUE(rest.Retrieve(signee.ID, ligne));
             ligne.Intitule = "réécrite";
             ligne.Signature.clear();
             rest.Update(ligne, {"Intitule", "Signature"});
         }},
        {"a signed audit line signed again", "PisteAudit", droit,
         [&](data::TSQLRest& rest, Qui) {
             data::TSQLPisteAudit ligne;
             ASSERT_TRUE(rest.Retrieve(signee.ID, ligne));
             ligne.Signature = "autre";
             rest.Update(ligne, {"Signature"});
         }},
        {"a user-defined field", "TableFormat", droit,
         [](data::TSQLRest& rest, Qui) {
             data::TSQLTableFormat format;
             format.NomTable = "personne";
             format.FieldName = "Champ";
             rest.Add(format);
         }},
        {"an analytic account",
         "PlanAnalytique1",
         {Qui::AutreSecteur, Qui::AvecDroit},
         [](data::TSQLRest& rest, Qui) {
             data::TSQLPlanAnalytique1 compte;
             compte.Exercice.value = 2024;
             compte.Numero = "1";
             rest.Add(compte);
         }},
        {"one's own copy of a chart",
         "PlanAnalytique1User",
         {Qui::SansDroit, Qui::AvecDroit},
         [&](data::TSQLRest& rest, Qui qui) {
             data::TSQLPlanAnalytique1User compte;
             compte.Exercice.value = 2024;
             compte.Secteur.value = 1;
             // The owner is the caller, yet the sector counts too: the user without rights is
             // served, because he reads the accounts of sector 1, while the user of sector 2 is
             // refused his own copy for sector 1.
             compte.Utilisateur.value = id(qui);
             compte.Numero = "2";
             rest.Add(compte);
         }},
        {"another's copy of a chart (his balances)", "PlanAnalytique1User", droit,
         [&](data::TSQLRest& rest, Qui) {
             data::TSQLPlanAnalytique1User compte;
             compte.Exercice.value = 2024;
             compte.Secteur.value = 1;
             // The copy belongs to the user of sector 2. When he is the caller it is his own and
             // he is still refused, for the sector; when it is the user without rights, the sector
             // suits but the owner does not.
             compte.Utilisateur.value = id(Qui::AutreSecteur);
             compte.Numero = "3";
             rest.Add(compte);
         }},
        {"a table no right covers", "ParametrageWeb", droit,
         [](data::TSQLRest& rest, Qui) {
             data::TSQLParametrageWeb colonne;
             colonne.TableName = "Personne";
             rest.Add(colonne);
         }},
        {"a task, given by the file rights of any sector",
         "Tache",
         {Qui::AutreSecteur, Qui::AvecDroit},
         [](data::TSQLRest& rest, Qui) {
             data::TSQLTache tache;
             tache.Titre = "Relancer les cotisations";
             rest.Add(tache);
         }},
        {"a task deleted",
         "Tache",
         {Qui::AutreSecteur, Qui::AvecDroit},
         [&](data::TSQLRest& rest, Qui) {
             // each caller allowed finds it again
             data::TSQLTache lue;
             // Two callers may delete this task. The second would find nothing to delete, so the
             // row is put back through base_, under the same ID, before he tries.
             if (!base_->Retrieve(stockee, lue)) {
                 lue.ID = stockee;
                 base_->Add(lue, true, true);
             }
             rest.Delete(data::TSQLTache::StaticClass(), stockee);
         }},
    };
    ardela::testing::AddDefaultFiscalYear(*base_, 2023);
    standin::StandinServer standin(folder_.path());
    const int port = standin.Start();
    for (Qui qui : {Qui::SansDroit, Qui::AutreSecteur, Qui::AvecDroit}) {
        // One session per caller for the whole list of cases, so they also show that a refusal
        // does not spoil the session for what follows.
        data::TSQLRestHttp rest(model, "127.0.0.1", port, false);
        ASSERT_TRUE(rest.SynchronizeServerTime());
        const auto hash = rest.GetHassPassword(Logon(qui), kMotDePasse);
        ASSERT_TRUE(hash && rest.SetUser(Logon(qui), *hash));
        for (const auto& un : cas) {
            const std::string quoi = std::string(un.Nom) + " " + Logon(qui);
            // Taken anew before each case, since served cases change the tables as they go. The
            // whole content is kept as text, so any difference in any column shows, without naming
            // the columns of each table.
            const std::string avant = base_->ExecuteJson(std::string("SELECT * FROM ") + un.Table);
            int statut = 200;
            try {
                un.Fait(rest, qui);
            } catch (const data::EQDConnection& e) {
                statut = e.code();
            }
            const bool servi = std::find(un.Servis.begin(), un.Servis.end(), qui) != un.Servis.end();
            EXPECT_EQ(statut, servi ? 200 : 403) << quoi;
            if (!servi) {
                // Compared after refusals only; for a served case the status is what the test
                // looks at.
                EXPECT_EQ(base_->ExecuteJson(std::string("SELECT * FROM ") + un.Table), avant)
                    << quoi << ": nothing written";
            }
        }
    }
}

// A user changes his own row (his settings, his saved context) without any right, but not what
// names him or gives him rights; another's row is the users' manager's.
TEST_F(AutorisationTest, AUserWritesHisOwnSettingsButNeitherHisIdentityNorHisGroups)
{
    standin::StandinServer standin(folder_.path());
    const auto model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine));
    data::TSQLRestHttp rest(model, "127.0.0.1", standin.Start(), false);
    ASSERT_TRUE(rest.SynchronizeServerTime());
    const auto hash = rest.GetHassPassword(Logon(Qui::SansDroit), kMotDePasse);
    ASSERT_TRUE(hash && rest.SetUser(Logon(Qui::SansDroit), *hash));
    data::TSQLUtilisateurBase soi;
    ASSERT_TRUE(rest.Retrieve("LogonName=?", {Value(Logon(Qui::SansDroit))}, soi));
    soi.TexteSignatureCourriel = "Bien à vous";
    EXPECT_NO_THROW(rest.Update(soi)) << "the whole row, its identity unchanged";
    // Reads the row again after its update, so that soi matches what is stored. Its groups are the
    // reference for the last comparison of the test.
    soi.Recharge(rest);
    EXPECT_NO_THROW(rest.UpdateBlob(data::TSQLUtilisateurBase::StaticClass(), soi.ID, "Data",
                                    data::ToBytes(R"({"ExerciceID":2024})")));
    // Applies one change to a copy just read from the server, so a change refused earlier does not
    // add itself to the next. The whole row is sent, as in the accepted update above: the one
    // altered field is what turns a served request into a 403.
    const auto refuse = [&](const std::function<void(data::TSQLUtilisateurBase&)>& change, const char* quoi) {
        data::TSQLUtilisateurBase copie;
        ASSERT_TRUE(rest.Retrieve(soi.ID, copie));
        change(copie);
        try {
            rest.Update(copie);
            ADD_FAILURE() << quoi;
        } catch (const data::EQDConnection& e) {
            EXPECT_EQ(e.code(), 403) << quoi << " " << e.what();
        }
    };
    refuse([](auto& copie) { copie.SUID = Suid(Qui::AvecDroit); }, "his SUID");
    refuse([](auto& copie) { copie.LogonName = "autre@asso.fr"; }, "his logon");
    refuse([](auto& copie) { copie.GroupesVKR.Document() = nlohmann::json::array({"ADMINISTRATEURS"}); },
           "his groups");
    data::TSQLUtilisateurBase lu;
    // Read through base_, to see what is stored and not what the client holds. The signature must
    // have been kept while the SUID and the groups are unchanged, so the refused updates wrote
    // nothing of what they carried.
    ASSERT_TRUE(base_->Retrieve(soi.ID, lu));
    EXPECT_EQ(lu.TexteSignatureCourriel, "Bien à vous");
    EXPECT_EQ(lu.SUID, Suid(Qui::SansDroit));
    EXPECT_EQ(lu.GroupesVKR.Document(), soi.GroupesVKR.Document());
}

// A personal workbook lies in its owner's folder of the store: another user neither adds one
// there, nor renames his own into it, nor changes or deletes one of it, whatever its format says.
TEST_F(AutorisationTest, APersonalWorkbookIsWrittenByItsOwnerOnly)
{
    standin::StandinServer standin(folder_.path());
    const auto model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine));
    data::TSQLRestHttp rest(model, "127.0.0.1", standin.Start(), false);
    ASSERT_TRUE(rest.SynchronizeServerTime());
    const auto hash = rest.GetHassPassword(Logon(Qui::SansDroit), kMotDePasse);
    ASSERT_TRUE(hash && rest.SetUser(Logon(Qui::SansDroit), *hash));
    const std::string soi = "/SpreadSheet/" + Suid(Qui::SansDroit) + "/";
    const std::string autre = "/SpreadSheet/" + Suid(Qui::AvecDroit) + "/";
    using data::TVFormat;
    // Placed by base_, without any check of rights, as the victim of the attempts below. Its
    // content, "a", is compared at the end.
    const data::TID sien = data::TSQLFichierTexte::AddOrUpdateFileContent(*base_, autre + "Budget", "a",
                                                                          TVFormat::tvdxSpreadSheetPerso);
    const data::TID mien = data::TSQLFichierTexte::AddOrUpdateFileContent(rest, soi + "Budget", "b",
                                                                          TVFormat::tvdxSpreadSheetPerso);
    EXPECT_GT(mien, 0);
    EXPECT_GT(data::TSQLFichierTexte::AddOrUpdateFileContent(rest, "/SpreadSheet/Commun", "c",
                                                             TVFormat::tvdxSpreadSheetCommun),
              0)
        << "the common space is everyone's";
    // Runs one writing and requires a 403. ADD_FAILURE raises nothing, so it is not caught below:
    // a writing that goes through is reported, and the test continues with the next.
    const auto refuse = [&](const std::function<void()>& ecrit, const char* quoi) {
        try {
            ecrit();
            ADD_FAILURE() << quoi;
        } catch (const data::EQDConnection& e) {
            EXPECT_EQ(e.code(), 403) << quoi << " " << e.what();
        }
    };
    // The file is declared personal, then common. Being refused both times shows that the folder
    // decides: otherwise, declaring a workbook common would be enough to put it in someone else's
    // folder.
    for (const auto format : {TVFormat::tvdxSpreadSheetPerso, TVFormat::tvdxSpreadSheetCommun}) {
        refuse([&] { data::TSQLFichierTexte::AddOrUpdateFileContent(rest, autre + "Nouveau", "x", format); },
               "a new workbook in another's folder");
    }
    refuse(
        [&] {
            // The name exists already, so this goes by way of the update of a stored file, where
            // the two attempts above create one.
            data::TSQLFichierTexte::AddOrUpdateFileContent(rest, autre + "Budget", "x",
                                                           TVFormat::tvdxSpreadSheetPerso);
        },
        "another's workbook replaced");
    refuse(
        [&] {
            data::TSQLFichierTexte ligne;
            ASSERT_TRUE(rest.Retrieve(mien, ligne));
            // The folder is written in lower case, unlike the stored names: a comparison that took
            // case into account would see an unknown folder here and let the renaming through.
            ligne.nomfichier = "/spreadsheet/" + Suid(Qui::AvecDroit) + "/Budget2";
            rest.Update(ligne, {"nomfichier"});
        },
        "his own renamed into another's folder");
    refuse([&] { rest.Delete(data::TSQLFichierTexte::StaticClass(), sien); }, "another's workbook deleted");
    // The same three writings, change, deletion and addition, by SQL. The first two do not name
    // the other user's file but would reach it, and the third names a folder that belongs to
    // neither of the two.
    for (const char* sql :
         {"UPDATE FichierTexte SET memo=x'00'", "DELETE FROM FichierTexte WHERE vformat=3",
          "INSERT INTO FichierTexte (nomfichier, vformat) VALUES ('/SpreadSheet/SUID-X/a', 3)"}) {
        refuse([&] { rest.Execute(sql); }, sql);
    }
    // Covers all the attempts at once: the file still exists, and with its first content.
    EXPECT_EQ(data::TSQLFichierTexte::GetFileContent(*base_, sien), std::optional<std::string>("a"));
}

// SQL a user sends changes no structure of the base: a trigger, view or table he made would
// stay on the server's connection and run, later and for whoever writes, what no right was
// checked for. Of the triggers, only the model's own and the guard's run unchecked.
TEST_F(AutorisationTest, SQLSentChangesNoStructureAndRunsNoTriggerButTheProgramsOwn)
{
    // his rights on every sector: a statement naming no row is his to send
    data::TSQLDroitsSecteur deuxieme;
    deuxieme.SUIDUtilisateurBase = Suid(Qui::AvecDroit);
    deuxieme.Secteur.value = 2;
    deuxieme.DroitsCompta = data::TDroitsCompta::All();
    base_->Add(deuxieme);
    using data::TVFormat;
    // A file of the user without rights, which the caller of this test may not write. It serves as
    // a witness: if one of the triggers below ran, its content would no longer be "a".
    const data::TID classeur = data::TSQLFichierTexte::AddOrUpdateFileContent(
        *base_, "/SpreadSheet/" + Suid(Qui::SansDroit) + "/Budget", "a", TVFormat::tvdxSpreadSheetPerso);
    // Fires on an update of Saisie, which the caller may do, and overwrites every file, which he
    // may not. It is used both for the statements sent and for the trigger placed in the base at
    // the end.
    const std::string piege = " AFTER UPDATE ON Saisie BEGIN UPDATE FichierTexte SET memo=x'00'; END";
    const std::vector<std::string> structures = {
        "CREATE TEMP TRIGGER Intrus" + piege,
        "CREATE TRIGGER Intrus" + piege,
        "CREATE TEMP VIEW Intrus AS SELECT * FROM Saisie",
        "CREATE VIEW Intrus AS SELECT * FROM Saisie",
        "CREATE TEMP TABLE Intrus (a)",
        "CREATE TABLE Intrus (a)",
        "CREATE INDEX Intrus ON Saisie (Libelle)",
        "ALTER TABLE Saisie ADD COLUMN Intrus TEXT",
        "ALTER TABLE Saisie RENAME TO Intrus",
        "DROP TRIGGER EGALIDPersonneNumeroAjout",
        "DROP TABLE Saisie",
        "REINDEX",
        "ANALYZE",
    };
    // Lists what sqlite_master describes. SQLite keeps temporary objects in a separate table, so a
    // temporary trigger would not appear here; the permitted update and the check of the witness
    // file, further down, are what would show it.
    const auto schema = [&] {
        return base_->ExecuteJson("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    };
    const std::string avant = schema();
    standin::StandinServer standin(folder_.path());
    const auto model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine));
    data::TSQLRestHttp rest(model, "127.0.0.1", standin.Start(), false);
    ASSERT_TRUE(rest.SynchronizeServerTime());
    const auto hash = rest.GetHassPassword(Logon(Qui::AvecDroit), kMotDePasse);
    ASSERT_TRUE(hash && rest.SetUser(Logon(Qui::AvecDroit), *hash));
    for (const auto& sql : structures) {
        try {
            rest.Execute(sql);
            ADD_FAILURE() << sql;
        } catch (const data::EQDConnection& e) {
            EXPECT_EQ(e.code(), 403) << sql << " " << e.what();
            // A 403 alone could come from a missing right on a table. The text ties the refusal to
            // the change of structure, which must be refused even to a user with rights on both
            // sectors.
            EXPECT_NE(std::string(e.what()).find("la structure de la base"), std::string::npos) << sql;
        }
    }
    // a write he may do still goes through, and fires nothing he made
    EXPECT_NO_THROW(rest.Execute("UPDATE Saisie SET Libelle='SQL'"));
    EXPECT_EQ(schema(), avant);
    // The update just above would have fired a trigger left by one of the refused statements,
    // temporary ones included, and the file would have been overwritten.
    EXPECT_EQ(data::TSQLFichierTexte::GetFileContent(*base_, classeur), std::optional<std::string>("a"));

    // a trigger that is not the program's (left by whatever means) is checked as if sent: the
    // write that fires it is refused whole
    base_->DB().Execute("CREATE TRIGGER Intrus" + piege);
    try {
        rest.Execute("UPDATE Saisie SET Libelle='piège'");
        ADD_FAILURE() << "a write firing another's trigger";
    } catch (const data::EQDConnection& e) {
        EXPECT_EQ(e.code(), 403) << e.what();
        // The table named has to be the one the trigger writes, since the caller may write Saisie:
        // this shows that the check followed the statement into the trigger.
        EXPECT_NE(std::string(e.what()).find("FichierTexte"), std::string::npos) << e.what();
    }
    base_->DB().Execute("DROP TRIGGER Intrus");
    EXPECT_EQ(data::TSQLFichierTexte::GetFileContent(*base_, classeur), std::optional<std::string>("a"));
    // Both sides are the JSON of a one-column row named n, so they can be compared as text. Zero
    // means that the update of Saisie was cancelled along with the trigger's.
    EXPECT_EQ(base_->ExecuteJson("SELECT count(*) AS n FROM Saisie WHERE Libelle='piège'"),
              base_->ExecuteJson("SELECT 0 AS n"));
}

// The condition of a list reads the listed table's own columns only: whatever would probe
// another table, or rows of this one beyond the list, by whether rows come back is refused as a
// right is, and the forms the program sends are served.
TEST_F(AutorisationTest, AListConditionReadsTheListedTableOnly)
{
    standin::StandinServer standin(folder_.path());
    const int port = standin.Start();
    // A bare HTTP client, so that the conditions reach the server as written here, without the
    // program's own client in between.
    httplib::Client client("127.0.0.1", port);
    const std::string jeton =
        data::testing::SessionToken(client, kRacine, Logon(Qui::AvecDroit), kMotDePasse);
    ASSERT_FALSE(jeton.empty());
    const httplib::Headers session{{"Authorization", "Bearer " + jeton}};
    const std::string users = data::TSQLRecord::SQLTableNameOf(data::TSQLUtilisateurBase::StaticClass());
    // Leaves out the limit parameter when none is given, instead of sending an empty one: the two
    // requests are distinct and both are tried below.
    const auto liste = [&](const std::string& where, const char* limite = nullptr) {
        data::THttpParams params{{"where", where}};
        if (limite != nullptr) {
            params.emplace_back("limit", limite);
        }
        return client.Get(std::string("/") + kRacine + "/Saisie" + data::THttpTransport::Query(params),
                          session);
    };
    // Each condition would let the caller learn something by whether rows come back: with the
    // first, the beginning of a password hash, one letter at a time. The variants differ by how
    // the other source is brought in: a subquery, a union, comments, nested parentheses, a
    // table-valued function, or a bare function call.
    const std::vector<std::string> sondes = {
        "EXISTS (SELECT 1 FROM " + users + " WHERE PasswordHashHexa LIKE 'a%')",
        "ID IN (SELECT ID FROM Ecriture)",
        "Secteur = (SELECT Secteur FROM Ecriture LIMIT 1)",
        "ID IN (SELECT ID FROM Saisie WHERE Secteur=2)",
        "1=1 UNION SELECT ID,Libelle FROM " + users,
        "1=0 UNION ALL SELECT * FROM Saisie",
        "ID=1 /* */ OR ID IN (SELECT ID FROM Ecriture) --",
        "ID=1 --\n OR EXISTS (SELECT 1 FROM " + users + ")",
        "((((ID IN ((SELECT ID FROM " + users + ")))))))",
        "EXISTS (SELECT 1 FROM pragma_table_info('" + users + "'))",
        "ID IN (SELECT value FROM json_each('[1,2]'))",
        // a table or a table-valued function named without a SELECT
        "ID IN " + users,
        "ID IN json_each('[1,2]')",
        "ID IN pragma_table_info('" + users + "')",
        "sqlite_version() <> ''",
        "load_extension('x') IS NULL",
    };
    for (const auto& sonde : sondes) {
        // Tried with and without a limit, in case the two are built into different statements. The
        // cast gives both elements of the list one type, which the loop needs.
        for (const char* limite : {static_cast<const char*>(nullptr), "1"}) {
            const auto reponse = liste(sonde, limite);
            ASSERT_TRUE(reponse) << sonde;
            EXPECT_EQ(reponse->status, 403) << sonde << " " << reponse->body;
            // Requires the refusal of the condition itself: the caller may read Saisie, and
            // another 403 would mean that something else had stopped the request.
            EXPECT_NE(reponse->body.find("Condition de liste refusée sur la table Saisie"), std::string::npos)
                << sonde << " " << reponse->body;
        }
    }
    // a second statement is refused before it runs
    const auto lignes = base_->RetrieveRows<data::TSQLSaisie>("", {}).size();
    EXPECT_NE(liste("1=1; DELETE FROM Saisie")->status, 200);
    // The status would not tell whether the second statement had run, so the rows are counted
    // again.
    EXPECT_EQ(base_->RetrieveRows<data::TSQLSaisie>("", {}).size(), lignes);
    // the forms of the program's own lists
    struct Forme {
        std::string Where;
        std::size_t Lignes;
    };
    // The expected counts follow from the fixture: its entry is in 2024 and sector 1 and has no
    // label, so the conditions on year, sector or empty label return all the rows. In the list of
    // two IDs, 0 matches nothing and leaves 1. The last form returns none, as both dates are
    // filled in when a row is added.
    const std::vector<Forme> formes = {
        {"", lignes},
        {"Secteur=1", lignes},
        {"(Exercice=2024) AND (Libelle IS NULL OR Libelle LIKE '%' ESCAPE '\\')", lignes},
        {"ID IN (" + std::to_string(saisie_) + ",0) ORDER BY ID", 1},
        {"lower(coalesce(Libelle,''))='' ORDER BY ID DESC LIMIT 5", lignes},
        {"(Created is null)or(Modified is null)", 0},
    };
    for (const auto& forme : formes) {
        const auto reponse = liste(forme.Where);
        ASSERT_TRUE(reponse) << forme.Where;
        ASSERT_EQ(reponse->status, 200) << forme.Where << " " << reponse->body;
        EXPECT_EQ(nlohmann::json::parse(reponse->body).size(), forme.Lignes) << forme.Where;
    }
    // the program's client, with bound values and a first row
    const auto model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine));
    data::TSQLRestHttp rest(model, "127.0.0.1", port, false);
    ASSERT_TRUE(rest.SynchronizeServerTime());
    const auto hash = rest.GetHassPassword(Logon(Qui::AvecDroit), kMotDePasse);
    ASSERT_TRUE(hash && rest.SetUser(Logon(Qui::AvecDroit), *hash));
    // The values travel apart from the condition, as the program's lists send them; the result
    // must be the same as that of the conditions written out above.
    EXPECT_EQ(rest.RetrieveList(data::TSQLSaisie::StaticClass(), "Exercice=? AND Secteur=?",
                                {Value(std::int64_t{2024}), Value(std::int64_t{1})}, "ID,Libelle")
                  .size(),
              lignes);
    data::TSQLSaisie premiere;
    EXPECT_TRUE(rest.Retrieve("ID=?", {Value(saisie_)}, premiere));
    // the connection's own check is back after a list: SQL sent still stays in its base
    EXPECT_THROW(rest.Execute("ATTACH DATABASE 'ailleurs.s3db' AS ailleurs"), data::EQDConnection);
}

// A token belongs to the root where it was obtained, even when the other root has the same users
// and passwords.
TEST_F(AutorisationTest, ASessionServesTheRootItLoggedInOnOnly)
{
    standin::StandinServer standin(folder_.path());
    httplib::Client client("127.0.0.1", standin.Start());
    // A copy of the same base under another name becomes a second root, "autre". The right user
    // exists in both with the same rights, so nothing but the root can explain the different
    // answers.
    std::filesystem::copy_file(Fichier(), folder_.path() / "autre.s3db");
    const std::string jeton = data::testing::SessionToken(client, "autre", "droit@asso.fr", kMotDePasse);
    ASSERT_FALSE(jeton.empty());
    const httplib::Headers session{{"Authorization", "Bearer " + jeton}};
    EXPECT_EQ(client.Get("/autre/version", session)->status, 200);
    // 401 and not 403: on this root the token identifies nobody, as if no session had been sent.
    EXPECT_EQ(client.Get(std::string("/") + kRacine + "/version", session)->status, 401);
    EXPECT_EQ(client.Get(std::string("/") + kRacine + "/Personne", session)->status, 401);
}

// A base that keeps no users (the reference base) is read without a session, as the client
// reads it, and written by the server's operator only: nobody else can be told from anybody.
TEST(BaseSansUtilisateurs, TheReferenceBaseIsReadByAnyoneAndWrittenByTheOperatorOnly)
{
    data::testing::StandinFixture standin;
    httplib::Client client("127.0.0.1", standin.port);
    // The server's own connection to this base, used to prepare rows and read them without passing
    // through HTTP or its checks.
    auto& reference = *standin.server.Base("BP");
    // Most writings below aim at this row by its ID, so it must exist for them to have something
    // to change.
    reference.Execute(
        "INSERT INTO Constante (ID, Constante, Valeurst) VALUES (900001, 'Tessora', '15/02/2022')");
    const auto etat = [&] { return reference.ExecuteJson("SELECT * FROM Constante ORDER BY ID"); };
    const std::string lot =
        R"({"Table":"Constante","AutomaticTransactionPerRow":0,"Operations":[{"Method":"DELETE","ID":900001}]})";
    using TEcriture = std::function<httplib::Result(const httplib::Headers&)>;
    // One list for two passes: first without a session, when all must be refused, then with the
    // operator's, when all must succeed. The headers are the argument so that nothing else differs
    // between the two.
    const std::pair<const char*, TEcriture> ecritures[] = {
        {"a row added",
         [&](const auto& h) {
             return client.Post("/BP/Constante", h, R"({"Constante":"x"})", "application/json");
         }},
        {"a row changed",
         [&](const auto& h) {
             return client.Put("/BP/Constante/900001", h, R"({"Valeurst":"x"})", "application/json");
         }},
        {"a blob written",
         [&](const auto& h) {
             return client.Put("/BP/FichierTexteBP/900001/memo", h, "x", "application/octet-stream");
         }},
        {"a batch", [&](const auto& h) { return client.Post("/BP/Batch", h, lot, "application/json"); }},
        {"a statement",
         [&](const auto& h) { return client.Post("/BP/Execute", h, "DELETE FROM Constante", "text/plain"); }},
        {"a query that writes",
         [&](const auto& h) {
             return client.Post("/BP/Query", h, "UPDATE Constante SET Valeurst='y'", "text/plain");
         }},
        {"a row deleted", [&](const auto& h) { return client.Delete("/BP/Constante/900001", h); }},
    };
    // a logon that is no operator of the server gets no session there, so writes nothing either
    EXPECT_TRUE(data::testing::SessionToken(client, "BP", "inconnu", "secret").empty());
    const auto avant = etat();
    for (const auto& [quoi, ecrit] : ecritures) {
        const auto reponse = ecrit({});
        ASSERT_TRUE(reponse) << quoi;
        // 403 even though there is no session, where a member base answers 401.
        EXPECT_EQ(reponse->status, 403) << quoi;
        EXPECT_EQ(etat(), avant) << quoi << ": nothing written";
    }
    // reads need no session
    EXPECT_EQ(client.Get("/BP/Tables")->status, 200);
    EXPECT_EQ(client.Get("/BP/Constante")->status, 200);
    EXPECT_EQ(client.Get("/BP/Constante/900001")->status, 200);
    // The same address as "a query that writes" above, open to anyone here: what the statement
    // does decides, not the route.
    EXPECT_EQ(client.Post("/BP/Query", "SELECT count(*) FROM Constante", "text/plain")->status, 200);
    EXPECT_EQ(client.Post("/BP/Query", "PRAGMA table_info(Constante)", "text/plain")->status, 200);
    // the operator's session writes it, each write changing the base
    const std::string jeton = data::testing::SessionToken(client, "BP", "alice", "secret");
    ASSERT_FALSE(jeton.empty());
    const httplib::Headers session{{"Authorization", "Bearer " + jeton}};
    // The blob needs a row to be written to. It is added now because in the first pass the request
    // had to be refused before reaching it.
    reference.Execute("INSERT INTO FichierTexteBP (ID) VALUES (900001)");
    for (const auto& [quoi, ecrit] : ecritures) {
        // The content of the file is joined to the rows of Constante because the blob goes to
        // another table: without it, that writing would seem to have changed nothing. hex turns
        // the bytes into text.
        const auto avantEcriture =
            etat() + reference.ExecuteJson("SELECT hex(memo) FROM FichierTexteBP WHERE ID=900001");
        // The batch deletes this row and the statement empties the table, so it is put back for
        // the writings that follow; OR IGNORE leaves it alone where it still exists.
        reference.Execute("INSERT OR IGNORE INTO Constante (ID, Constante) VALUES (900001, 'Tessora')");
        const auto reponse = ecrit(session);
        ASSERT_TRUE(reponse) << quoi;
        // The routes may answer with different success codes, so the whole range below 300 is
        // accepted.
        EXPECT_LT(reponse->status, 300) << quoi << ": " << reponse->body;
        EXPECT_NE(etat() + reference.ExecuteJson("SELECT hex(memo) FROM FichierTexteBP WHERE ID=900001"),
                  avantEcriture)
            << quoi;
    }
}

// The program's connection to the reference base reads it without a login; a tool that writes it
// logs its user in first, and only an operator of the server then writes.
TEST(BaseSansUtilisateurs, TheConnectionLogsInToWriteAndOnlyAnOperatorWrites)
{
    data::testing::StandinFixture standin;
    // He is a user known to the server with another password, so that the last attempt fails on
    // the password and not on an unknown name.
    standin::StandinUsers(standin.folder.path()).Add("bob", "autre secret");
    auto& reference = *standin.server.Base("BP");
    // The model is set before Connect. Connecting with a logon and a password does not open a
    // session: the first attempt to write below, made before IdentifieOperateur, is refused.
    const auto connexion = [&](const std::string& logon, const std::string& motDePasse) {
        auto c = data::TQDConnection::CreateDirect(data::TProtocol::SynopseHTTP, standin.port, "BP",
                                                   motDePasse, logon, "127.0.0.1");
        c->Model = std::shared_ptr<const data::TSQLModel>(session::CreateModelBaseParametrage("BP"));
        c->Connect();
        return c;
    };
    const auto ajoute = [](data::TQDConnection& c) {
        session::TSQLConstante ligne;
        ligne.Constante = "ajoutée";
        return c.RestClient()->Add(ligne);
    };
    const auto nombre = [&] { return reference.ExecuteJson("SELECT count(*) AS n FROM Constante"); };
    const auto avant = nombre();
    // an operator of the server
    auto alice = connexion("alice", "secret");
    // Counted before the addition. The later reader must find one more, which shows that he reads
    // the current content without being logged in.
    const auto lues = alice->RestClient()->RetrieveList(session::TSQLConstante::StaticClass(), {}, {}).size();
    EXPECT_THROW(ajoute(*alice), data::EQDConnection) << "no session yet";
    data::IdentifieOperateur(*alice);
    // The same call as two lines above, on the same connection, now succeeds: the login is what
    // changed.
    EXPECT_GT(ajoute(*alice), 0);
    const auto apres = nombre();
    EXPECT_NE(apres, avant);
    data::IdentifieOperateur(*alice); // once per connection
    // Two calls to IdentifieOperateur have made a single login. The count is taken here, before
    // the refused attempts below add calls of their own.
    EXPECT_EQ(standin.CallsTo("Auth").size(), 1U);
    // someone the server does not know as its operator reads, and is refused the login to write
    auto inconnu = connexion("inconnu", "secret");
    EXPECT_EQ(inconnu->RestClient()->RetrieveList(session::TSQLConstante::StaticClass(), {}, {}).size(),
              lues + 1);
    EXPECT_THROW(data::IdentifieOperateur(*inconnu), data::EQDConnection);
    // A refused login leaves the connection without a session: it can go on reading but still not
    // write.
    EXPECT_THROW(ajoute(*inconnu), data::EQDConnection);
    // a wrong password neither
    auto faux = connexion("bob", "pas le sien");
    EXPECT_THROW(data::IdentifieOperateur(*faux), data::EQDConnection);
    // Compared with the count after alice's addition, so neither of the two refused users has
    // added a row.
    EXPECT_EQ(nombre(), apres);
}

} // namespace
} // namespace ardela::server
