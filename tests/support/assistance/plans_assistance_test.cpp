// The toolbox's chart items on an open local base of 2023 and 2024: the official chart of 2024
// replaced by that of 2023 and every user's copy rebuilt; a source year that is not in the base,
// a cancelled question or a refusal of the server stop the item before its follow-up.
#include "support/assistance/plans_assistance.h"

#include "data/model/records_accounting.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "server/registration.h"
#include "server/services/assistance.h"
#include "session/base/base.h"
#include "session/services/client_rest_service_ardela.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"
#include "testing/support/fenetre_assistance.h"

#include <gtest/gtest.h>

namespace ardela::support {
namespace {

using foundation::Value;

// Every test gets its own base in a temporary folder. The flag membre_ plays the server's
// decision: the hook set in the constructor reads it at each call, so a test can turn a consenting
// server into a refusing one while the base stays open.
class PlansAssistanceTest : public ::testing::Test {
protected:
    PlansAssistanceTest()
    {
        server::RegisterServerLayer();
        ouverte_ = session::testing::OuvreBaseLocale(folder_, "membres", "clé de test", {2023, 2024});
        // The lambda keeps a pointer to the fixture, which is why the destructor has to put an
        // empty hook in its place.
        server::SetTestMembreAssistanceServeur(
            [this](const std::string& logon) { return membre_ && logon == ouverte_->Session.User; });
        // The two years share no number, so the list of 2024 tells what happened: 401000 alone
        // means untouched, 512000 with 706000 means replaced by 2023.
        for (const auto& [annee, numero] : std::vector<std::pair<data::TID, std::string>>{
                 {2023, "512000"}, {2023, "706000"}, {2024, "401000"}}) {
            data::TSQLPlanComptableOfficiel compte;
            compte.Exercice.value = annee;
            compte.Numero = numero;
            compte.Intitule = "Compte " + numero;
            compte.CompteTerminal = true;
            ouverte_->Seed->Add(compte);
        }
    }
    ~PlansAssistanceTest() override
    {
        ouverte_.reset();
        server::SetTestMembreAssistanceServeur({});
        data::testing::ResetProcessState();
    }

    // Sorted by number in the query, so that a test can compare with a literal list whatever the
    // order of insertion.
    std::vector<std::string> Plan(data::TID annee)
    {
        std::vector<std::string> numeros;
        for (const auto& compte : ouverte_->Seed->RetrieveRows<data::TSQLPlanComptableOfficiel>(
                 "Exercice=? ORDER BY Numero", {Value(annee)})) {
            numeros.push_back(compte.Numero);
        }
        return numeros;
    }
    // Plain messages such as "Fait" are in this list too, in the order they were shown, not only
    // the texts that wait for an answer.
    std::vector<std::string> Questions() const
    {
        std::vector<std::string> textes;
        for (const auto& demande : interaction_.asked()) {
            textes.push_back(demande.text);
        }
        return textes;
    }
    // Counts over the whole audit trail of the base, not since the previous call.
    std::size_t Evenements(const std::string& action)
    {
        return ouverte_->Seed->RetrieveRows<data::TSQLPisteAudit>("Action=?", {Value(action)}).size();
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<session::testing::BaseLocaleOuverte> ouverte_;
    bool membre_ = true;
    ardela::testing::ScriptedInteraction interaction_;
    // Declared after interaction_, which it refers to, and so destroyed before it. Being a member,
    // it is in place before the constructor's body opens the base.
    foundation::ScopedInteraction installe_{interaction_};
};

TEST_F(PlansAssistanceTest, TheOfficialChartOfTheYearBeforeReplacesTheCurrentOneAndTheCopiesAreRebuilt)
{
    testing::FenetreAssistance fenetre(ouverte_->Base.get());
    // One answer is enough for the four texts expected below: the three that follow the question
    // are shown without any other being queued.
    interaction_.QueueAnswer(foundation::Answer::Ok);
    // The second argument is an offset from the window's year: 2024 - 1 gives 2023 here, and the 1
    // of the next test gives 2025.
    RecopiePlanOfficiel(fenetre, -1);
    EXPECT_EQ(Questions(),
              (std::vector<std::string>{
                  "Cet utilitaire efface purement et simplement le plan PlanComptableOfficiel de "
                  "l'exercice 2024\rPuis recopie celui de l'exercice 2023 à sa place\r voulez-vous "
                  "continuer?",
                  "Fait", "Fin de la reconstrction des plans users", "Fait"}));
    // 401000 is gone, so the chart is replaced and not merged; the source year below must come out
    // unchanged.
    EXPECT_EQ(Plan(2024), (std::vector<std::string>{"512000", "706000"}));
    EXPECT_EQ(Plan(2023), (std::vector<std::string>{"512000", "706000"}));
    const auto copies = ouverte_->Seed->RetrieveRows<data::TSQLPlanComptableOfficielUser>(
        "Exercice=2024 ORDER BY Numero", {});
    // Two accounts for one user and one sector make two copies. The assertion is fatal because
    // front() needs a row.
    ASSERT_EQ(copies.size(), 2U) << "one user, one sector";
    EXPECT_EQ(copies.front().Numero, "512000");
    EXPECT_EQ(Evenements("TPADebutFonctionSpeciale"), 2U) << "the replacement's bracket and the rebuilding's";
    EXPECT_EQ(Evenements("TPAFinFonctionSpeciale"), 2U);
}

TEST_F(PlansAssistanceTest, AnItemStopsBeforeItsFollowUpWhenTheReplacementDidNotHappen)
{
    testing::FenetreAssistance fenetre(ouverte_->Base.get());
    // no 2025 in the base: said, nothing asked nor changed
    RecopiePlanOfficiel(fenetre, 1);
    EXPECT_EQ(Questions(),
              (std::vector<std::string>{
                  "Cet utilitaire ne fonctionne que si l'exercice 2025 est présent dans la base"}));
    EXPECT_EQ(Plan(2024), (std::vector<std::string>{"401000"}));

    // the replacement cancelled: the users' copies are not asked about
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    const auto avant = interaction_.asked().size();
    RecopiePlanInterne(fenetre);
    // Exactly one more text: a second one would mean that the rebuilding of the copies had been
    // reached.
    EXPECT_EQ(interaction_.asked().size(), avant + 1);

    // refused by the server: the error goes up, the bracket is closed, nothing changed
    membre_ = false;
    interaction_.QueueAnswer(foundation::Answer::Ok);
    const auto questions = interaction_.asked().size();
    EXPECT_THROW(RecopiePlanAnalytique(fenetre, 1), session::EServiceArDeLa);
    EXPECT_EQ(interaction_.asked().size(), questions + 1) << "only the replacement's question";
    // Compared with each other rather than with a number, the two counts show that no bracket
    // stays open, whatever the steps above have logged.
    EXPECT_EQ(Evenements("TPADebutFonctionSpeciale"), Evenements("TPAFinFonctionSpeciale"));
    EXPECT_EQ(Plan(2024), (std::vector<std::string>{"401000"}));
}

} // namespace
} // namespace ardela::support
