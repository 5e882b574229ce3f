// The invoice of the trainings given to one client: the pricing of tasks against the yearly
// package, and the run against the intervention server that posts one multi-line invoice.
#include "accounting/interventions/facturation_formation.h"

#include "accounting/saisie/saisie_fixture.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/work/progress.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using ardela::testing::ScriptedInteraction;
using foundation::EncodeDate;
using foundation::Money;

// The cases share one package of 600 minutes and must run in order. 480 fit in it and cost
// nothing. Of the next 180, 120 use up the rest and 60 are charged 50. Then 90 minutes cost 75,
// and 7 cost 7 x 50 / 60 = 5.833, cut to 5.83.
TEST(PrixTache, TasksUseThePackageThenCostTheRateCutToTheCent)
{
    TForfaitPrestation forfait{Money::FromUnits(50), 600, 0};
    struct Cas {
        std::int64_t duree;
        const char* montant;
        const char* texte;
    };
    const Cas cas[] = {
        {480, "0", "(8,0 heure(s) sur forfait. 8,0 heures effectuées sur le forfait)"},
        {180, "50", "(2,0 heure(s) sur forfait et 1,0 heures effectuées hors forfait)"},
        {90, "75", "(1,5 heures hors forfait)"},
        {7, "5.83", "(0,1 heures hors forfait)"},
    };
    for (const auto& c : cas) {
        const auto prix = PrixTache(forfait, c.duree);
        EXPECT_EQ(prix.Montant, Money::Parse(c.montant)) << c.duree;
        EXPECT_EQ(prix.Texte, c.texte);
    }
    // Minutes beyond the package are counted too: 480 + 180 + 90 + 7 = 757, more than the 600 it
    // holds.
    EXPECT_EQ(forfait.MinutesUtilisees, 757);

    // The rate and the package hours are kept in the machine's user name and password fields, as
    // text with a decimal comma. 2,75 hours become 2.75 x 60 = 165 minutes.
    data::TSQLMachine machine;
    machine.NomUtilisateur = "42,5";
    machine.PasswordUtilisateur = "2,75";
    const auto lu = TForfaitPrestation::De(machine);
    EXPECT_EQ(lu.Taux, Money::Parse("42.5"));
    EXPECT_EQ(lu.MinutesForfait, 165);
    // Text that is not a number gives a rate of zero and no exception.
    machine.NomUtilisateur = "gratuit";
    machine.PasswordUtilisateur = "";
    EXPECT_EQ(TForfaitPrestation::De(machine).Taux, Money());
    EXPECT_EQ(TForfaitPrestation::De(machine).MinutesForfait, 0);
}

TEST(ServeurFacturationFormation, TheLocalServerWhenTheBaseIsOnThisMachine)
{
    // The last two settings are deliberately unlike the expected result: for a distant base the
    // host is taken from here, but HTTPS is switched on and the root replaced. For a local base
    // the port is 7575, not the 8080 of the base's own address.
    const TReglagesServeurInterventions production{"interventions.editeur.fr", 443, false, "Autre"};
    const auto local = ServeurFacturationFormation("http://localhost:8080", production);
    EXPECT_EQ(local.Host, "localhost");
    EXPECT_EQ(local.Port, 7575);
    EXPECT_FALSE(local.Https);
    EXPECT_EQ(local.Root, "DoduzE3");
    const auto distant = ServeurFacturationFormation("asso.editeur.fr", production);
    EXPECT_EQ(distant.Host, "interventions.editeur.fr");
    EXPECT_TRUE(distant.Https);
    EXPECT_EQ(distant.Root, "DuvovoredeviD3");
}

// The maker's accounting base and the intervention server of its support staff.
class FacturationFormation : public testing::Saisies {
protected:
    // The three accounts receive the sale, its tax and the client's debt. The machines must keep
    // the IDs given here, since tasks refer to them by number. Machine 642, used by most tasks,
    // costs 50 an hour beyond a package of 10 hours.
    FacturationFormation()
    {
        for (const char* compte : {"7060000003", "4457100001", "4100000008"}) {
            Compte(compte);
        }
        auto& serveur = Serveur();
        for (const auto& [id, taux, heures] :
             {std::tuple{642, "50", "10"}, std::tuple{1235, "40", "0"}, std::tuple{1237, "30", "2"}}) {
            data::TSQLMachine machine;
            machine.ID = id;
            machine.NomUtilisateur = taux;
            machine.PasswordUtilisateur = heures;
            serveur.Add(machine, true, true);
        }
    }

    data::TSQLRestLocal& Serveur() { return *standin_serveur_.server.Base("DuvovoredeviD3"); }

    // Without an invoice date the intervention counts as new. `PseudoNumeroFacture` is left at its
    // default even when a date is given, so such a row is recognised as invoiced by its date
    // alone.
    data::TID Intervention(data::TID structure, foundation::TDateTime date, std::int32_t duree,
                           foundation::TDateTime facturee = {})
    {
        data::TSQLIntervention intervention;
        intervention.IDStructure.value = structure;
        intervention.DateIntervention = date;
        intervention.Duree = duree;
        intervention.DateFacturation = facturee;
        return Serveur().Add(intervention);
    }
    // A task has no duration of its own here; the time priced is that of its intervention.
    void Tache(data::TID intervention, data::TID machine, const char* titre)
    {
        data::TSQLTravail tache;
        tache.IdIntervention.value = intervention;
        tache.IdMachine.value = machine;
        tache.Titre = titre;
        Serveur().Add(tache);
    }

    // Makes one complete run as a logged-in user and returns the invoice number, or an empty text
    // when nothing was posted. The answer is queued before the run because the confirmation is
    // asked during it.
    std::string Facture(ScriptedInteraction& personne)
    {
        data::TSQLRestHttp probe(data::CreateModelDuvovoredeviD3("DuvovoredeviD3"), "127.0.0.1",
                                 standin_serveur_.port, false);
        TClientDoduzE3 client({"127.0.0.1", standin_serveur_.port, false}, "alice",
                              probe.GetHassPassword("alice", "secret").value_or(""));
        personne.QueueAnswer(foundation::Answer::Ok);
        foundation::TProgress progress(1);
        return TFacturationFormation(*base_, client.Client()).Execute(maintenant_, &progress);
    }

    data::testing::StandinFixture standin_serveur_{data::CreateModelDuvovoredeviD3("DuvovoredeviD3")};
    // Sets the year whose interventions are taken, and is also the date written on those that get
    // invoiced.
    foundation::TDateTime maintenant_ = foundation::EncodeDateTime(2024, 6, 10, 9, 0, 0, 0);
};

TEST_F(FacturationFormation, TheYearsNewInterventionsAreInvoicedOnceWithTheirTax)
{
    // Client 265 is the one invoiced. These 480 minutes fit in the 600 of machine 642, so the task
    // costs nothing but leaves just 120 minutes for the next one.
    const data::TID premiere = Intervention(265, EncodeDate(2024, 2, 1), 480);
    Tache(premiere, 642, "Formation comptable");
    Tache(premiere, 9999, "Inconnue");
    // 120 of the 180 minutes finish the package and the remaining 60 are charged 50, the only
    // amount on the invoice before tax.
    const data::TID seconde = Intervention(265, EncodeDate(2024, 3, 1), 180);
    Tache(seconde, 642, "Réunion");
    // Last year's minutes must not draw on this year's package: these 600 would use it up and
    // everything above would be charged.
    const data::TID anterieure = Intervention(265, EncodeDate(2023, 12, 1), 600);
    Tache(anterieure, 642, "L'an passé");
    // Nor do minutes already invoiced count. With these 60, the package would end an hour sooner
    // and the invoice would be 100 and not 50.
    const data::TID dejaFacturee = Intervention(265, EncodeDate(2024, 1, 15), 60, EncodeDate(2024, 1, 20));
    Tache(dejaFacturee, 642, "Déjà facturée");
    const data::TID autre = Intervention(12, EncodeDate(2024, 2, 1), 60);
    Tache(autre, 642, "Autre client");

    ScriptedInteraction personne;
    const std::string numero = Facture(personne);
    ASSERT_THAT(numero, ::testing::StartsWith("2024-MultiLigne-"));
    // The first question is the confirmation and the second the notice about machine 9999, which
    // doesn't exist. That task is skipped and the rest of the invoice still goes through.
    ASSERT_EQ(personne.asked().size(), 2u);
    EXPECT_EQ(personne.asked()[1].text, "Invalide type de formation (Machine) 9999\n sur l'intervention " +
                                            std::to_string(premiere) + " : Inconnue");

    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne WHERE TypeMultiligne=" +
                     std::to_string(static_cast<int>(foundation::TMultiLigneType::MultiLigneFacture))),
              1);
    const auto debit =
        std::to_string(static_cast<int>(foundation::TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT));
    const auto credit =
        std::to_string(static_cast<int>(foundation::TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT));
    struct Ligne {
        const char* compte;
        // A reference is enough, as `credit` and `debit` outlive the loop.
        const std::string& sens;
        const char* montant;
    };
    // The entry must balance: 50 for the sale and 10 of tax, which is 20 %, are credited, and 60
    // is debited to the client.
    for (const Ligne& l : {Ligne{"7060000003", credit, "50"}, Ligne{"4457100001", credit, "10"},
                           Ligne{"4100000008", debit, "60"}}) {
        SCOPED_TRACE(l.compte);
        const auto somme = seed_->OneFieldValue("SELECT sum(Montant) FROM Saisie WHERE CodeArticle='" +
                                                std::string(l.compte) + "' AND Origine=" + l.sens);
        ASSERT_TRUE(somme.has_value());
        EXPECT_EQ(somme->ToMoney(), Money::Parse(l.montant));
    }
    // Each priced task has its own sale line with the three analytic codes. The count without the
    // codes, just below, is the same, so no sale line lacks them.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE CodeArticle='7060000003' AND CodeAnalytique1='5' AND "
                     "CodeAnalytique2='3' AND CodeAnalytique3='5'"),
              2);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE CodeArticle='7060000003'"), 2)
        << "a task on the package is listed at 0";

    data::TSQLIntervention lue;
    // Both are marked, including the first one, which added nothing to the amount. Left unmarked,
    // it would be taken again by the next run.
    for (const auto id : {premiere, seconde}) {
        ASSERT_TRUE(Serveur().Retrieve(id, lue));
        EXPECT_GT(lue.PseudoNumeroFacture, 0) << id;
        EXPECT_EQ(lue.DateFacturation, maintenant_);
    }
    for (const auto id : {anterieure, dejaFacturee, autre}) {
        ASSERT_TRUE(Serveur().Retrieve(id, lue));
        EXPECT_EQ(lue.PseudoNumeroFacture, data::kNonFacturee) << id;
    }

    // The second run depends on the marks left by the first: with no intervention left to take, it
    // returns an empty number and the count of entries stays at 1.
    ScriptedInteraction encore;
    EXPECT_EQ(Facture(encore), "") << "nothing new: no second invoice";
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 1);
}

TEST_F(FacturationFormation, NothingIsPostedWithoutInterventionsOrWhenThePersonDeclines)
{
    ScriptedInteraction personne;
    EXPECT_EQ(Facture(personne), "");
    const data::TID intervention = Intervention(265, EncodeDate(2024, 2, 1), 60);
    // Machine 1235 has no package, so this hour would be charged 40. There is something to
    // invoice, and the refusal alone prevents it.
    Tache(intervention, 1235, "Formation");
    personne.QueueAnswer(foundation::Answer::Cancel);
    foundation::TProgress progress(1);
    // The run is spelled out here because `Facture` queues an Ok of its own before running.
    data::TSQLRestHttp probe(data::CreateModelDuvovoredeviD3("DuvovoredeviD3"), "127.0.0.1",
                             standin_serveur_.port, false);
    TClientDoduzE3 client({"127.0.0.1", standin_serveur_.port, false}, "alice",
                          probe.GetHassPassword("alice", "secret").value_or(""));
    EXPECT_EQ(TFacturationFormation(*base_, client.Client()).Execute(maintenant_, &progress), "");
    EXPECT_EQ(Nombre("SELECT count(*) FROM Multiligne"), 0);
    // A refusal must also leave the intervention unmarked on the server, so that a later run can
    // still invoice it.
    data::TSQLIntervention lue;
    ASSERT_TRUE(Serveur().Retrieve(intervention, lue));
    EXPECT_EQ(lue.PseudoNumeroFacture, data::kNonFacturee);
}

} // namespace
} // namespace ardela::accounting
