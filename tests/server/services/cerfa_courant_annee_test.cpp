// The receipt of one person in the course of the year, asked by the client and fixed by the
// server's handlers in-process on a local base: what stops it before anything is asked of the
// server, and the person's own receipt for the chosen period.
#include "data/signatures/signature_service.h"
#include "foundation/work/progress.h"
#include "members/dons/generation_cerfa.h"
#include "members/dons/gestion_cerfa.h"
#include "server/registration.h"
#include "session/services/client_rest_service_ardela.h"
#include "testing/data/base_users.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/members/base_dons.h"
#include "testing/session/role_fake.h"

#include <gtest/gtest.h>

namespace ardela::members {
namespace {

using foundation::Answer;
using foundation::EncodeDate;
using foundation::Money;

// An open base over the donors' local base: the generation regenerates the donation lines, as
// the server's does, and answers the level the test sets.
class BaseDonateurs : public session::testing::RoleFake {
public:
    // Both the raw base and the services client work on the caller's base, which is held by
    // reference and must outlive this object.
    explicit BaseDonateurs(data::TSQLRestLocal& Rest) : rest_(Rest), services_(Rest) {}

    data::TSQLRest& RestClient() const override { return rest_; }
    session::TClient_RestServiceArDeLa& Services() const override { return services_; }
    // Notes the period asked for, rebuilds the donation lines of the year held in Exercice, then
    // answers Niveau. The lines are rebuilt even when the test has chosen an error level, so a
    // failure is seen after the work and not instead of it.
    foundation::TNiveauErreur LanceGeneration(foundation::TTypeGeneration, foundation::TPeriodeGeneration,
                                              int, foundation::TDateTime DebutPeriode,
                                              foundation::TDateTime FinPeriode, data::TID, const std::string&,
                                              bool, foundation::TGEOption,
                                              const session::TAttenteGeneration&) override
    {
        generations.push_back({DebutPeriode, FinPeriode});
        TGenerationCerfa::GenererLignesDon(rest_, Exercice);
        return Niveau;
    }

    foundation::TNiveauErreur Niveau = foundation::TNiveauErreur::neNone;
    // One element for each launch, in order; its size tells a test whether the generation was
    // reached.
    std::vector<PeriodeCerfa> generations;

private:
    data::TSQLRestLocal& rest_;
    // Mutable because Services() is const yet hands out a modifiable reference.
    mutable session::TClient_RestServiceArDeLa services_;
};

class CerfaCourantAnnee : public ::testing::Test {
protected:
    CerfaCourantAnnee()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({testing::kCleDons});
        base_.Base().SetSessionUser("alice");
        data::testing::AjouteUtilisateurBase(base_.Base(), "alice", "SUID-alice");
        // The donor is attached to a household, so a receipt could go to either of them; the
        // second test checks that it goes to the person.
        foyer_ = base_.Famille("Foyer Rose");
        donateur_ = base_.Personne("Rose", foyer_, true);
        // The dates and amounts tell the two gifts apart: a period ending in March or June holds
        // the 10 only, and a total of 30 would show that the September gift was taken too.
        base_.Don(donateur_, Money::FromUnits(10), EncodeDate(2024, 3, 1));
        base_.Don(donateur_, Money::FromUnits(20), EncodeDate(2024, 9, 1));
        // The lines must exist before a receipt is asked for: the period offered to the user comes
        // from their dates.
        TGenerationCerfa::GenererLignesDon(base_.Base(), 2024);
    }
    // The constructor changes settings that outlive the fixture, so they are put back for the next
    // test.
    ~CerfaCourantAnnee() override { data::testing::ResetProcessState(); }

    // Keeps only the receipts that have been given a number, so an empty result means that nothing
    // was finalised.
    std::vector<data::TSQLHistoriqueDonSynthese> RecusFixes()
    {
        return base_.Base().RetrieveRows<data::TSQLHistoriqueDonSynthese>("NumCerfa>0", {});
    }

    testing::BaseDons base_;
    data::TID foyer_ = 0;
    data::TID donateur_ = 0;
};

// The cases follow the order of the steps: the first five stop before the generation, the last two
// after it has run once. In none of them may a numbered receipt remain.
TEST_F(CerfaCourantAnnee, WhatStopsTheRequestAsksNothingOfTheServer)
{
    const PeriodeCerfa mars{EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 31)};
    const struct Case {
        const char* quoi;
        data::TID secteur;
        // A negative value picks the person without donations, any other value the donor; it is
        // not used as an identifier.
        data::TID personne;
        std::vector<Answer> reponses;
        // What the date question returns; nullopt stands for a user who cancels it.
        std::optional<PeriodeCerfa> periode;
        foundation::TNiveauErreur niveau;
        // Only the beginning of the last message, since some messages go on with details.
        std::string dernierMessage;
        std::size_t generations;
    } cases[] = {
        {"another sector",
         2,
         0,
         {},
         mars,
         foundation::TNiveauErreur::neNone,
         TGestionCERFA::kSecteurRefuse,
         0},
        {"not confirmed",
         1,
         0,
         {Answer::Cancel},
         mars,
         foundation::TNiveauErreur::neNone,
         "Attention, vous allez générer un reçu fiscal",
         0},
        {"no donation",
         1,
         -1,
         {Answer::Ok},
         mars,
         foundation::TNiveauErreur::neNone,
         "Il n'y a pas de don pour générer un reçu à cette personne sur cet exercice",
         0},
        {"dates cancelled",
         1,
         0,
         {Answer::Ok},
         std::nullopt,
         foundation::TNiveauErreur::neNone,
         "Attention, vous allez générer un reçu fiscal",
         0},
        {"two civil years",
         1,
         0,
         {Answer::Ok},
         PeriodeCerfa{EncodeDate(2024, 3, 1), EncodeDate(2025, 1, 2)},
         foundation::TNiveauErreur::neNone,
         "La période d'un reçu fiscal est dans une seule année civile",
         0},
        {"generation failed",
         1,
         0,
         {Answer::Ok},
         mars,
         foundation::TNiveauErreur::neError,
         "Erreur lors de la génération",
         1},
        {"last question cancelled",
         1,
         0,
         {Answer::Ok, Answer::Cancel},
         mars,
         foundation::TNiveauErreur::neNone,
         "Création du reçu abandonné : \rATTENTION les écritures ont été regénérées sur la période, pensez à "
         "re-générer",
         1},
    };
    const data::TID sansDon = base_.Personne("Lys");
    for (const Case& c : cases) {
        // A new fake for each case starts its list of generations empty. The donors' base itself
        // is shared by all the cases, which works because each of them must leave it without a
        // numbered receipt.
        BaseDonateurs base(base_.Base());
        base.SecteurID = c.secteur;
        base.Niveau = c.niveau;
        ardela::testing::ScriptedInteraction interaction;
        for (const Answer reponse : c.reponses) {
            interaction.QueueAnswer(reponse);
        }
        // The callback ignores the period it is offered and returns the one of the case.
        TGestionCERFA::FinaliseCourantAnnee(base, c.personne < 0 ? sansDon : donateur_,
                                            [&](const PeriodeCerfa&) { return c.periode; });
        // Fatal, because back() on an empty list just below would be undefined.
        ASSERT_FALSE(interaction.asked().empty()) << c.quoi;
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test.
        EXPECT_EQ(interaction.asked().back().text.rfind(c.dernierMessage, 0), 0u)
            << c.quoi << ": " << interaction.asked().back().text;
        EXPECT_EQ(base.generations.size(), c.generations) << c.quoi;
        // An answer left over would mean that the request stopped earlier than the case says, even
        // if the last message looked right.
        EXPECT_TRUE(interaction.AllAnswersUsed()) << c.quoi;
        EXPECT_TRUE(RecusFixes().empty()) << c.quoi;
    }
}

TEST_F(CerfaCourantAnnee, TheHouseholdsDonorGetsHisOwnReceiptForThePeriodHeChose)
{
    BaseDonateurs base(base_.Base());
    ardela::testing::ScriptedInteraction interaction;
    // Two answers serve three messages: the first confirmation and the question giving the total.
    // The closing notice is recorded without using an answer.
    interaction.QueueAnswer(Answer::Ok);
    interaction.QueueAnswer(Answer::Ok);
    std::optional<PeriodeCerfa> proposee;
    foundation::TProgress fenetre(1);
    std::vector<std::string> etapes;
    fenetre.SetOnProgress([&](int, int, const std::string& message) {
        // A step may report its progress several times with the same text; keeping only the
        // changes leaves one element for each step.
        if (etapes.empty() || etapes.back() != message) {
            etapes.push_back(message);
        }
    });
    TGestionCERFA::FinaliseCourantAnnee(
        base, donateur_,
        [&](const PeriodeCerfa& p) {
            proposee = p;
            EXPECT_TRUE(etapes.empty()) << "no progress window while the dates are asked";
            // Differs from the offered period at both ends: it starts before the first gift and
            // stops before the September one, so the checks below can tell the chosen dates from
            // the offered ones.
            return std::optional<PeriodeCerfa>(PeriodeCerfa{EncodeDate(2024, 1, 1), EncodeDate(2024, 6, 30)});
        },
        [&] { return &fenetre; });
    EXPECT_EQ(etapes,
              (std::vector<std::string>{"Calcul en cours, veuillez patienter ...", "Génération des écritures",
                                        "Finalisation des reçus fiscaux"}));
    ASSERT_TRUE(proposee);
    // The offered period runs from the earlier gift to the later one, 1 March to 1 September.
    EXPECT_EQ(proposee->Debut, EncodeDate(2024, 3, 1)) << "the dates of his unnumbered lines are offered";
    EXPECT_EQ(proposee->Fin, EncodeDate(2024, 9, 1));
    ASSERT_EQ(base.generations.size(), 1u);
    EXPECT_EQ(base.generations[0].Debut, EncodeDate(2024, 1, 1)) << "the entries of the period generated";
    EXPECT_EQ(base.generations[0].Fin, EncodeDate(2024, 6, 30));

    const auto& demandes = interaction.asked();
    ASSERT_EQ(demandes.size(), 3u);
    const std::string& question = demandes[1].text;
    // The total covers the chosen period only: one gift of 10,00€, without the 20 of September.
    for (const char* attendu : {"Nous allons générer un reçu fiscal pour \r", " demeurant \r",
                                "\r1 don/cotisation(s) pour un montant total de 10,00€\rsur la période du "
                                "01/01/2024 au 30/06/2024\r"}) {
        EXPECT_NE(question.find(attendu), std::string::npos) << attendu << " in " << question;
    }
    EXPECT_EQ(demandes[2].text,
              "Le reçu à été finalisé : \rIl est disponible dans les états habituels\rATTENTION "
              "les écritures ont été regénérées sur la période, pensez à re-générer");

    const auto recus = RecusFixes();
    ASSERT_EQ(recus.size(), 1u);
    // The receipt must carry the donor's identifier although he belongs to a household.
    EXPECT_EQ(recus[0].Personne.value, donateur_) << "his own, not the household's";
    EXPECT_EQ(recus[0].MontantTotal, Money::FromUnits(10));
    data::TSQLPersonne personne;
    ASSERT_TRUE(base_.Base().Retrieve(donateur_, personne));
    EXPECT_TRUE(personne.Cerfafamille) << "the household keeps its receipt for the rest of the year";
}

} // namespace
} // namespace ardela::members
