// The right to be forgotten as the person and family screens run it, on both kinds of base: on a
// server base the program sends the one request of the server, which forgets the family whole;
// on a local file it forgets it in one transaction of its own.
#include "members/rgpd/actions_rgpd.h"

#include "session/base/base_comptable_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/members/sujets_rgpd.h"

#include <gtest/gtest.h>

namespace ardela::members {
namespace {

class ActionsRGPD : public session::testing::BaseComptable, public ::testing::WithParamInterface<bool> {
protected:
    ActionsRGPD() : BaseComptable(GetParam())
    {
        // the manager of personal data, who changes the persons
        ardela::testing::AddRights(
            *seed_, 1,
            {.Fichier = data::TDroitsFichier::All(), .Admin = {data::TDroitAdmin::daGestionUtilisateur}},
            session::testing::kSuid);
    }

    ardela::testing::ScriptedInteraction interaction_;
};

TEST_P(ActionsRGPD, TheFamilyIsForgottenWholeByOneRequestOnAServerBase)
{
    auto& base = Ouvre();
    base.SetDoubleIndentification(true);
    // the key of the server's signer on both kinds
    data::THmacSignatureService signataire("clé de test");
    data::TPisteAudit piste(*seed_, signataire, "secretaire", 2024);
    const auto sujets = testing::AjouteSujetsRGPD(*seed_, signataire, piste);
    const auto appels = GetParam() ? standin_->server.Calls().size() : 0;

    interaction_.QueueAnswer(foundation::Answer::Ok);
    EXPECT_TRUE(TActionsRGPD(base, TSujetRGPD::Famille).DroitOubli(sujets.Famille));
    EXPECT_TRUE(interaction_.AllAnswersUsed());

    if (GetParam()) {
        // what the program asked after the reads that check the family may be forgotten
        const auto calls = standin_->server.Calls();
        std::vector<std::string> ecritures;
        for (auto i = appels; i < calls.size(); ++i) {
            if (calls[i].Method != "GET" || calls[i].Path.ends_with("/RGPD_DroitOubli")) {
                ecritures.push_back(calls[i].Method + " " + calls[i].Path);
            }
        }
        EXPECT_EQ(ecritures, std::vector<std::string>{"GET /" + std::string(session::testing::kBase) +
                                                      "/RGPD_DroitOubli"});
    }
    const std::string octets = testing::OctetsDeLaBase(seed_->DB().Path());
    for (const char* trace : testing::kTracesDesSujets) {
        EXPECT_EQ(octets.find(trace), std::string::npos) << trace;
    }
    EXPECT_TRUE(testing::PisteVerifiee(*seed_, signataire));
    for (const data::TID id : {sujets.Personne, sujets.Seconde}) {
        data::TSQLPersonne personne;
        ASSERT_TRUE(seed_->Retrieve(id, personne));
        EXPECT_TRUE(personne.DroitOubli && personne.Archive) << id;
        EXPECT_NE(personne.Memo.find("Réalisée par " + session_.User + " le "), std::string::npos)
            << personne.Memo;
    }
}

INSTANTIATE_TEST_SUITE_P(DeuxSortes, ActionsRGPD, ::testing::Values(false, true), [](const auto& http) {
    return http.param ? std::string("Http") : std::string("Local");
});

} // namespace
} // namespace ardela::members
