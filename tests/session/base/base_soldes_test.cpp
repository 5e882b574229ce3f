// The balances of the working context, single values, generation requests, the pricing band and
// the labels of deposit lists.
#include "session/base/base_comptable_fixture.h"
#include "session/base/base_parts.h"
#include "session/contexts/contexte_utilisateur.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

using foundation::EncodeDate;
using foundation::Money;

using BaseSoldes = testing::BaseComptable;

// The held pointer is a shared one: moving the context to 2025 makes the base drop its own share,
// while the caller's share keeps the old table readable. A screen can therefore go on using a
// table across a context change, but has to read the base again to get the new one.
TEST_F(BaseSoldes, ATableHeldByACallerOutlivesTheNextBuild)
{
    TBase& base = Ouvre();
    ASSERT_EQ(moteur_->balances, (std::vector<std::string>{"PlanComptableInterne", "PlanComptableOfficiel"}));
    EXPECT_EQ(moteur_->comptable, (std::vector<bool>{true, true})) << "the user reads the accounts";
    const auto tenue = base.TableBalancePO();
    EXPECT_EQ(base.TableBalancePO(), tenue) << "kept for the working context";
    base.MetAJourContexteAndCo(2025, 1, false, nullptr);
    const auto nouvelle = base.TableBalancePO();
    EXPECT_NE(nouvelle, tenue);
    EXPECT_EQ(tenue.use_count(), 1) << "the caller's share is the only one left, and it is alive";
    EXPECT_EQ(tenue->RecordCount(), 0);
    EXPECT_NE(base.TableBalancePI(), nullptr);
}

TEST_F(BaseSoldes, WithoutTheEngineTheBalancesAreMissingAndTheirReadRaises)
{
    // The engine is static to TBase, not a member of one base, so it is taken away before the base
    // opens and put back while the same base stays open.
    TBase::SetMoteurComptable(nullptr);
    TBase& base = Ouvre();
    EXPECT_THROW(base.TableBalancePO(), EBase);
    // No new base and no context change happen here: the failed read left nothing behind that
    // would block the second one.
    TBase::SetMoteurComptable(moteur_);
    EXPECT_NE(base.TableBalancePO(), nullptr) << "the next read tries again";
}

TEST_F(BaseSoldes, TheHistoryValueReadsTheSharedOfficialChart)
{
    TBase& base = Ouvre();
    // The order of the two reads matters, because the engine notes the chart class of each call
    // and the checks below tell them apart by position: index 0 is the current value, index 1 the
    // history value.
    base.GetValuePO("SoldeCourant", "512", nullptr);
    base.GetValuePOH("BudgetNPlus1", "512", nullptr);
    ASSERT_EQ(moteur_->plansOfficiels.size(), 2u);
    EXPECT_NE(moteur_->plansOfficiels[0], &data::TSQLPlanComptableOfficiel::StaticClass());
    EXPECT_EQ(moteur_->plansOfficiels[1], &data::TSQLPlanComptableOfficiel::StaticClass());
    EXPECT_NE(base.ContexteComptable().PlanComptableOfficiel(),
              &data::TSQLPlanComptableOfficiel::StaticClass())
        << "the base's own context is left as it was";
}

TEST_F(BaseSoldes, TheLastGenerationOfTheContext)
{
    TBase& base = Ouvre();
    // A condition that matches no row stands in for the missing generation, so a query built with
    // this filter stays valid SQL and returns nothing.
    EXPECT_EQ(base.GetDerniereGenerationFiltreEcriture("E"), "(1=2)") << "no generation yet";
    EXPECT_EQ(base.GetLibelleDerniereGeneration(false, false), "Erreur : log de génération non trouvé");
    EXPECT_EQ(base.GetPourcentageDerniereGeneration(), 0);
    const auto niveau = base.LanceGeneration(foundation::TTypeGeneration::tgTout,
                                             foundation::TPeriodeGeneration::pgToutExercice, 2024,
                                             EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), 1,
                                             "(Secteur = 1)", false, foundation::TGEOption::geoDateOp);
    EXPECT_EQ(niveau, foundation::TNiveauErreur::neWarning);
    ASSERT_GT(base.IDDerniereGeneration(), 0);
    EXPECT_EQ(moteur_->executes, std::vector<TID>{base.IDDerniereGeneration()});
    EXPECT_EQ(base.GetDerniereGenerationFiltreEcriture("E"),
              "(demande " + std::to_string(base.IDDerniereGeneration()) + " E)");
    EXPECT_EQ(base.GetLibelleDerniereGeneration(true, true), "Données générées");
    EXPECT_EQ(base.GetPourcentageDerniereGeneration(), 100) << "the whole fiscal year";
    // The length is the end date minus the start date, for the period as for the year: 91 / 365 =
    // 24.9, cut to 24. Counting both end days would give 92 / 366 = 25.1 and so 25, which this
    // case would catch.
    base.LanceGeneration(foundation::TTypeGeneration::tgTout, foundation::TPeriodeGeneration::pgDates, 2024,
                         EncodeDate(2024, 1, 1), EncodeDate(2024, 4, 1), 1, "", false,
                         foundation::TGEOption::geoDateOp);
    EXPECT_EQ(base.GetPourcentageDerniereGeneration(), 24) << "91 days of 365, truncated";
}

class BaseTranches : public testing::BaseComptable {
protected:
    void Cloture(int annee)
    {
        ardela::testing::AddDefaultFiscalYear(
            *seed_, annee, [](data::TSQLExercices& exercice) { exercice.Cloturee = true; });
    }
    // Replaces the whole history by one row for account 7 in sector 1. The deletion has no year
    // condition, so the amount set for another year by an earlier call is gone too.
    void ChiffreAffaires(int annee, const std::string& solde)
    {
        seed_->DB().Execute("DELETE FROM PlanComptableOfficielHistorique");
        data::TSQLPlanComptableOfficielHistorique historique;
        historique.Exercice.value = annee;
        historique.Secteur.value = 1;
        historique.Numero = "7";
        historique.SoldeCourant = Money::Parse(solde);
        seed_->Add(historique);
    }
};

TEST_F(BaseTranches, PricingBandsAtTheirBounds)
{
    TBase& base = Ouvre();
    EXPECT_EQ(base.TrancheTarifaire(), "Pas d'exercice en ligne cloturé");
    Cloture(2022);
    Cloture(2023);
    // Two years are closed and 2023, the later, is chosen. It has no history row yet, so the
    // amount between the brackets is empty.
    EXPECT_EQ(base.TrancheTarifaire(), "CA incohérent () pour 2023");
    // The pairs sit on both sides of every limit: a lower bound belongs to its band and an upper
    // bound to the next one, so 9999.99 is band 1 and 10000 is band 2. A negative balance falls
    // into band 1 too.
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"-50", "Tranche 1 (inférieur à 10 000 €) pour 2023"},
        {"9999.99", "Tranche 1 (inférieur à 10 000 €) pour 2023"},
        {"10000", "Tranche 2 (entre 10 000 € et 20 000 €) pour 2023"},
        {"19999.99", "Tranche 2 (entre 10 000 € et 20 000 €) pour 2023"},
        {"20000", "Tranche 3 (entre 20 000 € et 50 000 €) pour 2023"},
        {"49999.99", "Tranche 3 (entre 20 000 € et 50 000 €) pour 2023"},
        {"50000", "Tranche 4 (entre 50 000 € et 100 000 €) pour 2023"},
        {"99999.99", "Tranche 4 (entre 50 000 € et 100 000 €) pour 2023"},
        {"100000", "Tranche 5 (entre 100 000 € et 500 000 €) pour 2023"},
        {"499999.99", "Tranche 5 (entre 100 000 € et 500 000 €) pour 2023"},
        {"500000", "HORS Bareme (au-delà de 500 000 €) pour 2023"},
    };
    // The same base answers for every amount, so the balance has to be read again at each call and
    // not kept from the first.
    for (const auto& [solde, texte] : cas) {
        ChiffreAffaires(2023, solde);
        EXPECT_EQ(base.TrancheTarifaire(), texte) << solde;
    }
    // This call also removes the 2023 row. If 2022 were used in its place, 1000000 would give the
    // text above 500 000 €; the answer stays with 2023 and its empty amount.
    ChiffreAffaires(2022, "1000000");
    EXPECT_EQ(base.TrancheTarifaire(), "CA incohérent () pour 2023") << "only the last closed year counts";
}

// The label joins the account's title and the person. When the person is not found, the first
// argument decides: 1 names the unknown ID, 2 leaves the person out and keeps the title alone.
TEST_F(BaseSoldes, DepositListLabels)
{
    data::TSQLPlanComptableOfficiel compte;
    compte.Numero = "4110000012";
    compte.Intitule = "Cotisants";
    compte.Exercice.value = 2024;
    seed_->Add(compte);
    data::TSQLPersonne personne;
    personne.Nom = "Lys";
    personne.Prenom = "Rose";
    const TID id = seed_->Add(personne);
    TBase& base = Ouvre();
    EXPECT_EQ(base.GetLibelleBordereaux(2, "4110000012", id),
              "Cotisants - Lys Rose - (" + std::to_string(id) + ")");
    EXPECT_EQ(base.GetLibelleBordereaux(1, "4110000012", 999), "Cotisants - Personne inconnu (ID=999)");
    EXPECT_EQ(base.GetLibelleBordereaux(2, "4110000012", 999), "Cotisants");
    // Read as a pattern, 411% would match the seeded 4110000012 and return its title; the empty
    // label shows that the number is compared as it stands.
    EXPECT_EQ(base.GetLibelleBordereaux(2, "411%", 999), "") << "the account is a number, not a pattern";
}

} // namespace
} // namespace ardela::session
