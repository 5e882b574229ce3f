/*
 * Follows a mailing job from the SetATraiter request to the messages that reach a local SMTP
 * server. The fixture builds a base with one mailing and two contacts in a temporary folder and
 * writes the server's SMTP settings there. Demande posts a job through the service registry, and
 * Jobs reads the rows kept in the server's own store. The job runs apart from the request that
 * queues it, so the tests call AttendsTraitementsMailing before they look at messages or rows.
 */
#include "server/mailing/traitement_mailing.h"

#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "exchange/mailing/gere_mailing.h"
#include "server/dispatch/server_store.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "serveur_smtp.h"
#include "session/services/record_a_traiter.h"
#include "testing/data/base_users.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace ardela::server {
namespace {

using data::TID;

class TraitementMailing : public ::testing::Test {
protected:
    TraitementMailing()
    {
        RegisterServerLayer();
        base_ = std::make_unique<data::TSQLRestLocal>(
            (folder_.path() / "base1.s3db").string(),
            std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("base1")));
        base_->CreateMissingTables();
        data::testing::AjouteUtilisateurBase(*base_, "admin@asso.fr", "U42");
        data::testing::AjouteUtilisateurBase(*base_, "lecteur@asso.fr", "U43", 1, true);
        contexte_ = {[] { return std::make_unique<data::THmacSignatureService>("clé"); }, folder_.path(),
                     VersionDeCeServeur()};
        // smtp_ is already listening when this body runs, and its port, which can differ from run
        // to run, goes into the settings.
        std::filesystem::create_directories(folder_.path() / "Serveur");
        std::ofstream(folder_.path() / "Serveur" / "smtp.json") << nlohmann::json{
            {"Hote", "127.0.0.1"},
            {"Port", smtp_.Port()},
            {"TlsObligatoire", false},
            {"DomaineMessageId", "mail.test"},
            {"DomainesAcceptes", {"asso.fr"}},
            {"AdresseMailing", "mailing@systeme.test"}}.dump();

        data::TSQLMailing mailing;
        mailing.Expediteur = "admin@asso.fr";
        mailing.Sujet = "Convocation";
        mailingId_ = base_->Add(mailing);
        // The body is stored under a name made from the mailing's ID, so the mailing has to be
        // added first.
        data::TSQLFichierTexte::SetTexte(*base_, exchange::NomCorpsHTML(mailingId_), "<p>Bonjour</p>");
        for (const char* courriel : {"un@d1.test", "deux@d2.test"}) {
            data::TSQLMailingcontact c;
            c.NumeroMailing.value = mailingId_;
            c.Courriel = courriel;
            base_->Add(c);
        }
    }
    // Waits before the members are destroyed: a job still at work needs the folder and the SMTP
    // server.
    ~TraitementMailing() override { AttendsTraitementsMailing(); }

    TServiceAnswer Demande(const std::string& logon, const std::string& suid, TID mailing,
                           foundation::TDateTime quand)
    {
        session::TSQL_MailingArDeLa payload;
        payload.SUIDBase = "UNE-AUTRE-BASE";
        payload.IDMailing = mailing;
        payload.UneSeulFois = true;
        const nlohmann::ordered_json job = {{"TypeTraitement", 0},
                                            {"PremiereEcheance", foundation::DateTimeToISO8601(quand)},
                                            {"Demandeur", "quelqu'un d'autre"},
                                            {"JSon", session::JsonSansDefauts(payload).dump()}};
        return TServiceRegistry::Instance().Dispatch(
            "SetATraiter", {"base1", {{"ATraiter", job.dump()}, {"SUIDUtilisateur", suid}}, {}, logon, {}},
            *base_, contexte_);
    }
    std::vector<session::TSQLATraiter> Jobs()
    {
        return OuvreStoreServeur(folder_.path())->RetrieveRows<session::TSQLATraiter>("", {});
    }

    // The order counts: base_ is destroyed before folder_, which holds its file, and smtp_
    // outlives them both.
    testing::ServeurSMTP smtp_;
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> base_;
    TServeurContexte contexte_;
    TID mailingId_ = 0;
};

TEST_F(TraitementMailing, ASendRequestQueuesTheJobOnTheSessionsBaseAndRunsItWhenDue)
{
    const auto reponse = Demande("admin@asso.fr", "U42", mailingId_, foundation::Now());
    ASSERT_EQ(reponse.Status, 200) << reponse.Body;
    AttendsTraitementsMailing();

    const auto messages = smtp_.Messages();
    ASSERT_EQ(messages.size(), 2U);
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_EQ(jobs[0].Demandeur, "admin@asso.fr");
    EXPECT_EQ(nlohmann::json::parse(jobs[0].JSon)["SUIDBase"], "base1");
    // A finished job stays in the store as a row that is stopped, not running and launched once.
    EXPECT_TRUE(jobs[0].Arrete);
    EXPECT_FALSE(jobs[0].EnCours);
    EXPECT_EQ(jobs[0].NbLancement, 1);
    EXPECT_NE(jobs[0].Log.find("   Nombre de courriel envoyé : 2"), std::string::npos) << jobs[0].Log;

    data::TSQLMailing mailing;
    base_->Retrieve(mailingId_, mailing);
    EXPECT_EQ(mailing.NombreEnvoiCourriel, 2);
    EXPECT_EQ(mailing.NbCourrielEnCoursEnvoi, 0);

    // a job already run is not run again
    ExecuteTraitementMailing(folder_.path(), folder_.path() / "base1.s3db", "base1", jobs[0].ID,
                             HorlogeSysteme());
    EXPECT_EQ(smtp_.Messages().size(), 2U);
}

TEST_F(TraitementMailing, TheServerRefusesAMailingOfAnotherBaseOrAUserWithoutTheRight)
{
    struct Cas {
        const char* logon;
        const char* suid;
        TID mailing;
        int statut;
    };
    const Cas cas[] = {
        {"admin@asso.fr", "U42", 9999, 400},         // no such mailing in the session's base
        {"lecteur@asso.fr", "U43", mailingId_, 403}, // no mailing right
        {"admin@asso.fr", "U43", mailingId_, 403},   // a job for another user
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Demande(c.logon, c.suid, c.mailing, foundation::Now()).Status, c.statut)
            << c.logon << c.mailing;
    }
    // The wait gives a job queued by mistake the time to send, so that the empty lists below prove
    // the refusal.
    AttendsTraitementsMailing();
    EXPECT_TRUE(Jobs().empty());
    EXPECT_TRUE(smtp_.Messages().empty());
}

TEST_F(TraitementMailing, AJobForLaterWaitsForItsTime)
{
    // TDateTime counts days, so 1.0 puts the job a day ahead and it cannot fall due while the test
    // runs.
    ASSERT_EQ(Demande("admin@asso.fr", "U42", mailingId_, foundation::Now() + 1.0).Status, 200);
    AttendsTraitementsMailing(); // the end of the process stops the wait
    EXPECT_TRUE(smtp_.Messages().empty());
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1U);
    // The wait was given up, not the job: its row is still open and has never been launched.
    EXPECT_FALSE(jobs[0].Arrete);
    EXPECT_EQ(jobs[0].NbLancement, 0);
}

} // namespace
} // namespace ardela::server
