/*
 * Checks how shared costs are divided between a support and its partners, on a demonstration base
 * opened through a local server. Party 0 is the support and partners count from 1. Entries written
 * to the base give the amounts to share and those shared out, while the partners' repayments come
 * from the values set in the test engine. ReCalculMontantRemboursement must run after entries or
 * engine values change, as the getters return its results. The settings belong to the open base,
 * so a second TObjetMutualisation on it sees the same partners.
 */
#include "accounting/mutualisation/objet_mutualisation.h"

#include "accounting/moteur_de_test.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/model/records_member_base.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/login/local_server.h"
#include "testing/data/process_state.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace ardela::accounting {
namespace {

using foundation::Money;

// Builds a new server folder and demonstration base for each test, so entries, partners and
// accounts do not carry over.
class Mutualisation : public ::testing::Test {
protected:
    Mutualisation()
    {
        server::RegisterServerLayer();
        serveur_.Create("rose@exemple.fr", "mot de passe",
                        std::string(ARDELA_REFERENCE_DATA) + "/PlanOfficielComplet.json");
        serveur_.Install();
        connexion_ = serveur_.Session("Serveur local", "rose@exemple.fr", "mot de passe");
        // The fixture keeps its own pointer to the engine, which lets a test set amounts after the
        // base has been opened. It is installed before the base is built.
        session::TBase::SetMoteurComptable(moteur_);
        base_ = std::make_unique<session::TBase>("demo", "Demo", *connexion_);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(data::TSQLExercices::FindLastExercice(base_->RestClient()), 1, false,
                                     nullptr);
        // EXPECT is used because ASSERT cannot be used in a constructor; a failed opening is
        // reported but does not stop the test body.
        EXPECT_TRUE(base_->OuvreBase());
    }
    // The base is closed and destroyed while its session and the engine are still there; after
    // that the static pointer is cleared and the process state reset.
    ~Mutualisation() override
    {
        base_->FermeBase();
        base_.reset();
        session::TBase::SetMoteurComptable(nullptr);
        data::testing::ResetProcessState();
    }

    // Adds a family and returns its ID. The family number has to equal the ID, which is known only
    // after the insert, so a second write follows that is limited to that field. Passing an empty
    // email gives a family that fails the email check.
    std::int64_t Famille(const std::string& intitule, const std::string& email = "contact@exemple.fr")
    {
        data::TSQLFamille famille;
        famille.Intitule = intitule;
        famille.Email = email;
        famille.Adresse1 = "1 rue de l'Église";
        famille.CodePostal = "49000";
        famille.Ville = "Angers";
        const data::TID id = base_->RestClient().Add(famille);
        famille.ID = id;
        famille.Numero = id;
        base_->RestClient().Update(famille, {"Numero"});
        return id;
    }

    // Adds an entry that takes part in the sharing, in the year of the open base. With partagee it
    // gets a sharing date and counts as shared out, otherwise as still to be shared.
    void Ligne(const char* compte, const char* debit, const char* credit, bool partagee,
               const char* interne = "")
    {
        data::TSQLEcriture ligne;
        ligne.Numero = std::to_string(++lignes_) + "-1";
        ligne.Compte = compte;
        ligne.MontantDebit = Money::Parse(debit);
        ligne.MontantCredit = Money::Parse(credit);
        ligne.Mutualisation = true;
        ligne.CompteInterne = interne;
        ligne.Exercice.value = base_->AnneeExercice();
        if (partagee) {
            ligne.DateMutualisation = foundation::EncodeDate(2024, 6, 30);
        }
        base_->RestClient().Add(ligne);
    }

    ardela::testing::TempFolder folder_;
    // Placed after folder_ because its path is built from it.
    session::LocalServer serveur_{(folder_.path() / "Bases").string() + "/"};
    std::unique_ptr<data::TQDSession> connexion_;
    std::shared_ptr<testing::MoteurDeTest> moteur_ = std::make_shared<testing::MoteurDeTest>();
    // Declared after the session it was built on, and released explicitly in the destructor.
    std::unique_ptr<session::TBase> base_;
    int lignes_ = 0;
};

TEST_F(Mutualisation, SharesAreRoundedToTheCentAndTheSupportTakesTheRest)
{
    TObjetMutualisation mutualisation(*base_);
    EXPECT_FALSE(TObjetMutualisation::EstUneBaseUtilisantLaMutualisation(*base_));
    // With no partner and no entry the calculation must still run and give zero.
    mutualisation.ReCalculMontantRemboursement();
    EXPECT_EQ(mutualisation.GetMontantARembourser(0), Money());

    for (const char* abrege : {"Lys", "Rose"}) {
        // AjoutePartenaire appends at the end, so NbPartenaire() is the index of the new partner.
        // The accounts become 456201 and 456202, the ones the engine values below refer to.
        mutualisation.AjoutePartenaire();
        mutualisation.SetAbrege(mutualisation.NbPartenaire(), abrege);
        mutualisation.SetPourcentage(mutualisation.NbPartenaire(), 33.33);
        mutualisation.SetCompteTiers(mutualisation.NbPartenaire(),
                                     std::string("45620") + std::to_string(mutualisation.NbPartenaire()));
    }
    // The partners count at once, before Enregistre has written anything.
    EXPECT_TRUE(TObjetMutualisation::EstUneBaseUtilisantLaMutualisation(*base_));
    // To share: 130.00 of charges less 30.00 of products.
    Ligne("606300", "130", "0", false);
    // 130 - 30 = 100 to share. Each partner at 33.33 % owes 33.33, and the support gets 100 -
    // 66.66 = 33.34, although its own percentage was not set.
    Ligne("706000", "0", "30", false);
    // Shared already: 500.00 of charges less 200.00 of products; the partners' repayments
    // (internal account 19-112) are no product to share.
    Ligne("606300", "500", "0", true);
    Ligne("708000", "0", "200", true);
    Ligne("701900", "0", "90", true, "19-112");
    // What a partner has repaid is its debit less the debit balance of the previous year: 120 - 20
    // = 100 for the first. The second has no earlier balance and stays at 50. The support bears
    // the rest of the 300 shared out, 300 - 100 - 50 = 150.
    moteur_->valeurs["TotalDebit 456201"] = Money::FromUnits(120);
    moteur_->valeurs["SoldeDebitNmoins1 456201"] = Money::FromUnits(20);
    moteur_->valeurs["TotalDebit 456202"] = Money::FromUnits(50);

    mutualisation.ReCalculMontantRemboursement();
    EXPECT_EQ(mutualisation.TotalARembourser(), Money::FromUnits(100));
    EXPECT_EQ(mutualisation.GetMontantARembourser(1), Money::Parse("33.33"));
    EXPECT_EQ(mutualisation.GetMontantARembourser(2), Money::Parse("33.33"));
    EXPECT_EQ(mutualisation.GetMontantARembourser(0), Money::Parse("33.34"));
    EXPECT_EQ(mutualisation.TotalARemboursementPartenaire(), Money::Parse("66.66"));
    EXPECT_EQ(mutualisation.TotalRembourser(), Money::FromUnits(300));
    EXPECT_EQ(mutualisation.GetMontantRembourser(1), Money::FromUnits(100));
    EXPECT_EQ(mutualisation.GetMontantRembourser(2), Money::FromUnits(50));
    EXPECT_EQ(mutualisation.GetMontantRembourser(0), Money::FromUnits(150));
    // Valid indices run from 0 to the number of partners, here 2; one beyond that throws.
    EXPECT_THROW(mutualisation.GetMontantARembourser(3), EMutualisation);
}

TEST_F(Mutualisation, AnExactHalfCentGoesToTheEvenCent)
{
    TObjetMutualisation mutualisation(*base_);
    mutualisation.AjoutePartenaire();
    mutualisation.SetPourcentage(1, 50);
    // Half of 0.05 is 0.025 and goes down to 0.02, half of 0.07 is 0.035 and goes up to 0.04, and
    // half of 0.01 is 0.005 and goes to 0. 1234.56 halves exactly and needs no rounding.
    const struct {
        const char* charge;
        const char* part;
    } cases[] = {{"0.05", "0.02"}, {"0.07", "0.04"}, {"1234.56", "617.28"}, {"0.01", "0"}};
    for (const auto& c : cases) {
        // Earlier charges are removed so that each case shares its own amount and not a running
        // total.
        base_->RestClient().Execute("DELETE FROM Ecriture");
        Ligne("606300", c.charge, "0", false);
        mutualisation.ReCalculMontantRemboursement();
        EXPECT_EQ(mutualisation.GetMontantARembourser(1), Money::Parse(c.part)) << c.charge;
        // Whatever way the partner's share was rounded, the support takes the difference: 0.02 and
        // 0.03 for 0.05. No cent is lost or added.
        EXPECT_EQ(mutualisation.GetMontantARembourser(0) + mutualisation.GetMontantARembourser(1),
                  Money::Parse(c.charge));
    }
}

TEST_F(Mutualisation, PartnersMoveDownWhenOneIsRemoved)
{
    TObjetMutualisation mutualisation(*base_);
    for (const char* abrege : {"A", "B", "C"}) {
        mutualisation.AjoutePartenaire();
        mutualisation.SetAbrege(mutualisation.NbPartenaire(), abrege);
    }
    // Removing A closes the gap: B moves from 2 to 1 and C from 3 to 2, so index 3 is no longer
    // valid. The support at index 0 cannot be removed.
    mutualisation.SupprimePartenaire(1);
    EXPECT_EQ(mutualisation.NbPartenaire(), 2);
    EXPECT_EQ(mutualisation.GetAbrege(1), "B");
    EXPECT_EQ(mutualisation.GetAbrege(2), "C");
    EXPECT_THROW(mutualisation.GetAbrege(3), EMutualisation);
    EXPECT_THROW(mutualisation.SupprimePartenaire(0), EMutualisation);

    // The support has no family and keeps none.
    mutualisation.SetNumeroFamille(0, 12);
    EXPECT_EQ(mutualisation.GetNumeroFamille(0), 0);
    // Mail texts keep their line breaks as single CR.
    mutualisation.SetMailTexte("Bonjour,\r\nVoici la demande.\nMerci\r");
    EXPECT_EQ(mutualisation.MailTexte(), "Bonjour,\rVoici la demande.\rMerci\r");
    // The same settings for the next view of the open base.
    EXPECT_EQ(TObjetMutualisation(*base_).GetAbrege(2), "C");
    // and for the next opening once written back
    mutualisation.Enregistre();
    // Releases the block of settings held by the base, so that the next object has to read back
    // what Enregistre stored.
    base_->LibereBloquefile(base_->Bloquefile("Mutualisation", false));
    TObjetMutualisation relu(*base_);
    EXPECT_EQ(relu.NbPartenaire(), 2);
    EXPECT_EQ(relu.GetAbrege(2), "C");
    EXPECT_EQ(relu.MailTexte(), "Bonjour,\rVoici la demande.\rMerci\r");
}

TEST_F(Mutualisation, ChecksTellTheFirstMissingValue)
{
    TObjetMutualisation mutualisation(*base_);
    mutualisation.AjoutePartenaire();
    std::string message;
    // The steps run in order on the same partner, each supplying just the value named by the
    // message before it. This fixes the order of the checks: short name, family, percentage,
    // email. The email is already missing in the third step, yet the percentage is reported first.
    const struct {
        std::function<void()> complete;
        std::string message;
    } etapes[] = {
        {[] {}, "Le nom abrégé du partenaire 1 n'est pas initialisé"},
        {[&] { mutualisation.SetAbrege(1, "Lys"); }, "Lys : la fiche \"famille\" n'est pas initialisé"},
        {[&] { mutualisation.SetNumeroFamille(1, Famille("Paroisse du Lys", "")); },
         "Lys : Le pourcentage de la mutualisation n'est pas initialisé"},
        {[&] { mutualisation.SetPourcentage(1, 40); },
         "Lys : L'email n'est pas initialisé (dans sa fiche \"Famille\")"},
    };
    for (const auto& etape : etapes) {
        etape.complete();
        EXPECT_FALSE(mutualisation.Valid(1, message));
        EXPECT_EQ(message, etape.message);
    }
    // A second family that has an email replaces the first one, which completes the partner.
    mutualisation.SetNumeroFamille(1, Famille("Paroisse du Lys"));
    EXPECT_TRUE(mutualisation.Valid(1, message)) << message;
    EXPECT_EQ(mutualisation.GetNom(1), "Paroisse du Lys");
    EXPECT_EQ(mutualisation.GetVille(1), "Angers");

    // The support has no family, so its name, address and email are taken from the sector of the
    // open base. They are set here directly on the object the base holds.
    auto* secteur = base_->Secteur();
    ASSERT_NE(secteur, nullptr);
    secteur->NomStructureOfficiel = "Doyenné";
    secteur->Courriel = "doyenne@exemple.fr";
    secteur->add1 = "Place du marché";
    secteur->CP = "49100";
    secteur->Ville = "Angers";
    mutualisation.SetAbrege(0, "Doyenné");
    // With the partner's 40 this makes 99.99, so a gap of one hundredth is already refused; 60
    // brings the total to exactly 100.
    mutualisation.SetPourcentage(0, 59.99);
    EXPECT_FALSE(mutualisation.ValidTous(message));
    EXPECT_EQ(message, "ATTENTION : Total des % de prise en charge <> 100%");
    mutualisation.SetPourcentage(0, 60);
    EXPECT_TRUE(mutualisation.ValidTous(message)) << message;
    EXPECT_EQ(mutualisation.GetNom(0), "Doyenné");
}

TEST_F(Mutualisation, ACounterpartyAccountNamesTheAccountAndReachesTheFamily)
{
    TObjetMutualisation mutualisation(*base_);
    mutualisation.AjoutePartenaire();
    const std::int64_t famille = Famille("Paroisse du Lys");
    // The family has to be linked before the account is set, since its name becomes the title of
    // the account.
    mutualisation.SetNumeroFamille(1, famille);
    data::TSQLPlanComptableOfficiel compte;
    // The account is stored without a title, so the title read back below must have been written
    // by SetCompteTiers.
    compte.Numero = "4562001";
    compte.Exercice.value = base_->AnneeExercice();
    base_->RestClient().Add(compte);

    mutualisation.SetCompteTiers(1, "4562001");
    data::TSQLPlanComptableOfficiel relu;
    ASSERT_TRUE(base_->RestClient().Retrieve("Numero=?", {foundation::Value("4562001")}, relu));
    EXPECT_EQ(relu.Intitule, "Paroisse du Lys");
    data::TSQLFamille ligne;
    // The link works both ways: the family record now holds the account number, and the account
    // number leads back to the family. An account that belongs to no partner gives 0.
    ASSERT_TRUE(base_->RestClient().Retrieve(famille, ligne));
    EXPECT_EQ(ligne.CompteTiers, "4562001");
    EXPECT_EQ(mutualisation.FamilleTiersMutualisaton("4562001"), famille);
    EXPECT_EQ(mutualisation.FamilleTiersMutualisaton("999"), 0);
}

TEST_F(Mutualisation, ANewPartnerGetsItsOwnFundAccountUnderTheRoot)
{
    TObjetMutualisation mutualisation(*base_);
    // Gives the support its fund account first; 1034 is then the root under which the partners'
    // accounts are created.
    mutualisation.InitComptes(0);
    EXPECT_EQ(mutualisation.GetFondRoulement(0), "1034");
    mutualisation.AjoutePartenaire();
    mutualisation.AjoutePartenaire();
    // The accounts are read without calling InitComptes for the partners, so adding a partner is
    // what creates them. Each begins with the root, is longer than it and differs from the other.
    const std::string premier = mutualisation.GetFondRoulement(1);
    const std::string second = mutualisation.GetFondRoulement(2);
    EXPECT_TRUE(premier.starts_with("1034")) << premier;
    EXPECT_GT(premier.size(), std::string("1034").size());
    EXPECT_NE(premier, second);
    data::TSQLPlanComptableOfficiel compte;
    // The number must not just be kept in the settings: the account has to exist in the official
    // chart of the current year.
    EXPECT_TRUE(base_->RestClient().Retrieve(
        "(Numero=?) and (Exercice=?)", {foundation::Value(second), foundation::Value(base_->AnneeExercice())},
        compte));
    // a partner keeps the accounts it has
    mutualisation.InitComptes(1);
    EXPECT_EQ(mutualisation.GetFondRoulement(1), premier);
}

} // namespace
} // namespace ardela::accounting
