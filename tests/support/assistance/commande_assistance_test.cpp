// The common frame of the toolbox's repairs on an open local base: a cancelled question changes
// nothing, the audit bracket is closed and the screen reopened however the work ends, a backup
// that the server does not make stops the work before it starts, and "Fait" follows only a
// work that succeeded.
#include "support/assistance/commande_assistance.h"

#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"
#include "testing/support/fenetre_assistance.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ardela::support {
namespace {

using foundation::Value;

constexpr const char* kCle = "clé de test";
constexpr const char* kBase = "membres";

using Fenetre = support::testing::FenetreAssistance;

// Each test gets its own base in its own temporary folder. The folder is declared before the open
// base, so it is destroyed after it.
class CommandeAssistanceTest : public ::testing::Test {
protected:
    CommandeAssistanceTest()
    {
        server::RegisterServerLayer();
        ouverte_ = session::testing::OuvreBaseLocale(folder_, kBase, kCle, {2024});
        seed_ = ouverte_->Seed.get();
        base_ = ouverte_->Base.get();
    }
    ~CommandeAssistanceTest() override
    {
        // Closed by hand because members are destroyed only after this body, which would be too
        // late for the reset of the process state that follows.
        ouverte_.reset();
        data::testing::ResetProcessState();
    }

    // Counts the audit rows written for one action, read through the store directly and not
    // through the command under test.
    std::size_t Evenements(const std::string& action)
    {
        return seed_->RetrieveList(data::TSQLPisteAudit::StaticClass(), "Action=?", {Value(action)}).size();
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<session::testing::BaseLocaleOuverte> ouverte_;
    // This pointer and the next are borrowed from ouverte_, which owns both objects; they must not
    // be used after it is reset.
    data::TSQLRestLocal* seed_ = nullptr;
    session::TBase* base_ = nullptr;
    ardela::testing::ScriptedInteraction interaction_;
    // Declared after interaction_, so it is destroyed first, while the object it refers to still
    // exists.
    foundation::ScopedInteraction installe_{interaction_};
};

TEST_F(CommandeAssistanceTest, TheFrameBracketsTheWorkAndSaysFaitOnlyWhenItSucceeded)
{
    // The three ways the work can end: it returns true, returns false, or throws.
    enum class Issue { Reussit, Echoue, Leve };
    struct Cas {
        const char* nom;
        foundation::Answer reponse;
        bool sauvegarde;
        Issue issue;
        bool travailLance;
        std::size_t parentheses; // starts and ends of the bracket written
        bool fait;
        bool leve;
    };
    // Each row is one run of the command. The cancelled one expects no bracket at all, while the
    // one without a backup expects a start and an end although its work never runs and an
    // exception comes out.
    const std::vector<Cas> cas = {
        {"annulée", foundation::Answer::Cancel, false, Issue::Reussit, false, 0, false, false},
        {"réussie", foundation::Answer::Ok, false, Issue::Reussit, true, 1, true, false},
        {"sans effet", foundation::Answer::Ok, false, Issue::Echoue, true, 1, false, false},
        {"en erreur", foundation::Answer::Ok, false, Issue::Leve, true, 1, false, true},
        // the server of a local base makes no backup: the work never starts
        {"sans sauvegarde", foundation::Answer::Ok, true, Issue::Reussit, false, 1, false, true},
    };
    for (const auto& c : cas) {
        // The cases share one base, so audit rows pile up and only the difference counts: with 1
        // start already there and parentheses at 1, the check after the run expects 2.
        const auto debuts = Evenements("TPADebutFonctionSpeciale");
        const auto fins = Evenements("TPAFinFonctionSpeciale");
        // A new window for each case, so its list of calls holds this run alone.
        Fenetre fenetre(base_);
        bool lance = false;
        TCommandeAssistance commande;
        commande.Confirmation = "Cet utilitaire répare, voulez-vous continuer?";
        commande.Audit = "Réparation d'essai";
        commande.Sauvegarde = c.sauvegarde;
        commande.Ecran = TCommandeAssistance::TEcran::FermeEtRouvre;
        commande.TitreProgress = "Correction en cours, veuillez patienter ...";
        // The captures by reference are sound because the command lives no longer than this turn
        // of the loop.
        commande.Travail = [&](session::TBase& base, foundation::TProgress* progress) {
            lance = true;
            EXPECT_EQ(&base, base_);
            EXPECT_NE(progress, nullptr);
            if (c.issue == Issue::Leve) {
                throw std::runtime_error("panne");
            }
            return c.issue == Issue::Reussit;
        };
        // The answer has to be queued before Execute, which asks the question while it runs.
        interaction_.QueueAnswer(c.reponse);
        // The recorded questions also accumulate over the cases; this is the index of the first
        // one this run will ask.
        const auto avant = interaction_.asked().size();
        bool leve = false;
        try {
            commande.Execute(fenetre);
        } catch (const std::exception&) {
            // The exception is only noted, so that the bracket and the screen can still be checked
            // after a failure.
            leve = true;
        }
        EXPECT_EQ(leve, c.leve) << c.nom;
        EXPECT_EQ(lance, c.travailLance) << c.nom;
        EXPECT_EQ(Evenements("TPADebutFonctionSpeciale"), debuts + c.parentheses) << c.nom;
        EXPECT_EQ(Evenements("TPAFinFonctionSpeciale"), fins + c.parentheses) << c.nom;
        const auto& demandes = interaction_.asked();
        // An assertion that stops the test, since the next line reads the element at that index.
        ASSERT_GE(demandes.size(), avant + 1) << c.nom;
        EXPECT_EQ(demandes[avant].text, commande.Confirmation) << c.nom;
        // More than one message is required, so a run that asked only its confirmation cannot
        // count as finished.
        const bool fait = demandes.size() > avant + 1 && demandes.back().text == "Fait";
        EXPECT_EQ(fait, c.fait) << c.nom;
        if (c.travailLance) {
            // The whole list is compared, so an additional call or another order fails too.
            EXPECT_EQ(fenetre.appels,
                      (std::vector<std::string>{"begin", "progress " + commande.TitreProgress, "rouvre"}))
                << c.nom << ": the screen comes back however the work ends";
        } else {
            EXPECT_TRUE(fenetre.appels.empty()) << c.nom;
        }
    }
}

TEST_F(CommandeAssistanceTest, WithoutAnOpenBaseNothingIsAsked)
{
    // The window has no base and no answer is queued. The work would return true, so the false
    // result shows that it did not decide the outcome.
    Fenetre fenetre(nullptr);
    TCommandeAssistance commande;
    commande.Confirmation = "voulez-vous continuer?";
    commande.Travail = [](session::TBase&, foundation::TProgress*) { return true; };
    EXPECT_FALSE(commande.Execute(fenetre));
    EXPECT_TRUE(interaction_.asked().empty());
}

} // namespace
} // namespace ardela::support
