/*
 * Checks how a loan's repayment plan is computed, which values and actions the rules accept, and
 * how stored lines behave. The first tests run in memory on loans built by one helper, comparing
 * interest, capital and dates with amounts worked out by hand. The fixture at the end stores a
 * loan in a temporary database, where lines are computed, then saved, then recomputed or deleted.
 * Lines are tied to their loan by its number.
 */
#include "accounting/emprunts/plan_remboursement.h"

#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;

Money Euros(const char* text)
{
    return Money::Parse(text);
}

// Duree counts months whatever the periodicity: 24 with quarters makes 8 lines. The number 7 is
// what the lines must carry in NEmprunt, and a term on the 31st makes the short months show in the
// dates.
data::TSQLEmprunt Pret(const char* montant, double taux, double duree, const char* periodicite)
{
    data::TSQLEmprunt pret;
    pret.Numero = 7;
    pret.Preteur_nom = "Crédit mutuel";
    pret.Montant = Euros(montant);
    pret.Taux = taux;
    pret.Duree = duree;
    pret.Periodicite = periodicite;
    pret.TypeInteret = "Fixe";
    pret.DateAnniversaire = EncodeDate(2024, 1, 31);
    return pret;
}

TEST(CalculPlanAmortissement, ConstantAnnuities)
{
    const auto mensuel = CalculPlanAmortissement(Pret("10000", 3.6, 12, "Mois"));
    ASSERT_EQ(mensuel.size(), 12U);
    EXPECT_EQ(mensuel[0].MontantInteret, Euros("30"));
    // At 3.6 % a year a month bears 0.3 %, or 30.00 on 10000.00; the constant annuity of 849.67
    // leaves 819.67 for the capital. Next month 9180.33 bears 27.54, leaving 822.13.
    EXPECT_EQ(mensuel[0].MontantCapital, Euros("819.67"));
    EXPECT_EQ(mensuel[0].CapitalRestant, Euros("9180.33"));
    EXPECT_EQ(mensuel[1].MontantInteret, Euros("27.54"));
    EXPECT_EQ(mensuel[1].MontantCapital, Euros("822.13"));
    // The last line takes all the capital left, so the rounding of the earlier lines ends here:
    // 847.15 + 2.54 is 849.69, two cents above the annuity, and nothing stays owed.
    EXPECT_EQ(mensuel[11].MontantCapital, Euros("847.15"));
    EXPECT_EQ(mensuel[11].MontantInteret, Euros("2.54"));
    EXPECT_EQ(mensuel[11].CapitalRestant, Money());
    for (const auto& ligne : mensuel) {
        EXPECT_EQ(ligne.NEmprunt, 7);
    }
    // The dates keep the term's day where the month has it.
    EXPECT_EQ(foundation::DateToISO8601(mensuel[1].DateOperation), "2024-02-29");
    // Counting from the previous line's date would give 29 March; the day comes from the term
    // instead.
    EXPECT_EQ(foundation::DateToISO8601(mensuel[2].DateOperation), "2024-03-31");

    const auto trimestriel = CalculPlanAmortissement(Pret("12000", 4, 24, "Trimestre"));
    ASSERT_EQ(trimestriel.size(), 8U);
    EXPECT_EQ(trimestriel[0].MontantInteret + trimestriel[0].MontantCapital, Euros("1568.28"));
    EXPECT_EQ(trimestriel[0].MontantInteret, Euros("120"));
    EXPECT_EQ(trimestriel[7].MontantCapital, Euros("1552.78"));
    EXPECT_EQ(trimestriel[7].MontantInteret, Euros("15.53"));
    EXPECT_EQ(foundation::DateToISO8601(trimestriel[1].DateOperation), "2024-04-30");

    // 13 months by quarters: 4 periods, the remainder ignored.
    EXPECT_EQ(CalculPlanAmortissement(Pret("1000", 4, 13, "Trimestre")).size(), 4U);
}

TEST(CalculPlanAmortissement, ZeroRateSplitsTheCapitalToTheTenThousandth)
{
    // The usual annuity formula divides by zero at this rate, so the capital is split evenly.
    // Shares are cut at four decimals and the last takes the rest: 2 x 333.3333 + 333.3334 = 1000.
    const auto lignes = CalculPlanAmortissement(Pret("1000", 0, 3, "Mois"));
    ASSERT_EQ(lignes.size(), 3U);
    EXPECT_EQ(lignes[0].MontantCapital, Euros("333.3333"));
    EXPECT_EQ(lignes[1].MontantCapital, Euros("333.3333"));
    EXPECT_EQ(lignes[2].MontantCapital, Euros("333.3334"));
    for (const auto& ligne : lignes) {
        EXPECT_EQ(ligne.MontantInteret, Money());
    }
}

TEST(CalculPlanAmortissement, InsuranceFixedOrAsAYearlyPercentage)
{
    auto pret = Pret("12000", 4, 12, "Trimestre");
    pret.TypeAssurance = "Fixe";
    pret.MontantAssuranceFixe = Euros("12.5");
    EXPECT_EQ(CalculPlanAmortissement(pret)[3].MontantAssurance, Euros("12.5"));
    pret.TypeAssurance = "Pourcentage";
    pret.PourcentageAssurance = Euros("0.3");
    // 12000 x 0.3 % is 36 a year, hence 9 for a quarter. The fixed amount above is per line and is
    // not divided this way.
    EXPECT_EQ(CalculPlanAmortissement(pret)[0].MontantAssurance, Euros("9"));
    pret.TypeAssurance.clear();
    // Both amounts are still set here; the type alone decides whether insurance is charged.
    EXPECT_EQ(CalculPlanAmortissement(pret)[0].MontantAssurance, Money());
}

TEST(CalculPlanAmortissement, ALoanShorterThanOnePeriodIsRefused)
{
    // Two months hold no whole quarter, and an empty periodicity has no length at all, so neither
    // loan has a line to compute.
    EXPECT_THROW(CalculPlanAmortissement(Pret("1000", 4, 2, "Trimestre")), EEmprunt);
    EXPECT_THROW(CalculPlanAmortissement(Pret("1000", 4, 12, "")), EEmprunt);
}

TEST(PlanRemboursement, WhatTheWindowAllows)
{
    auto pret = Pret("1000", 4, 12, "Mois");
    EXPECT_TRUE(PeutCalculerPlan(pret, 0));
    EXPECT_FALSE(PeutCalculerPlan(pret, 1));
    pret.TypeInteret = "Variable";
    EXPECT_FALSE(PeutCalculerPlan(pret, 0));

    data::TSQLLigneEmprunt ligne;
    EXPECT_TRUE(PeutEffacerLigne(ligne, false));
    ligne.NumeroSaisie = "OD-12";
    EXPECT_FALSE(PeutEffacerLigne(ligne, false));
    EXPECT_TRUE(PeutEffacerLigne(ligne, true));

    // Names match exactly, accent and capital included: "annee" gives 0, the same answer as an
    // empty periodicity.
    const struct {
        const char* periodicite;
        int mois;
    } periodes[] = {{"Mois", 1}, {"Trimestre", 3}, {"Semestre", 6}, {"Année", 12}, {"", 0}, {"annee", 0}};
    for (const auto& p : periodes) {
        EXPECT_EQ(MoisParPeriode(p.periodicite), p.mois) << p.periodicite;
    }
}

TEST(PlanRemboursement, RequiredValuesInTheWindowsOrder)
{
    const auto complet = Pret("1000", 4, 12, "Mois");
    EXPECT_FALSE(ValeurManquanteEmprunt(complet).has_value());
    // Each case blanks one value of a complete loan, so the message can come from that value
    // alone. The lambdas capture nothing, which lets them convert to plain function pointers.
    const struct {
        void (*vide)(data::TSQLEmprunt&);
        const char* message;
    } cases[] = {
        {[](data::TSQLEmprunt& p) { p.Preteur_nom.clear(); }, "Saisir au moins le nom du prêteur"},
        {[](data::TSQLEmprunt& p) { p.DateAnniversaire = {}; }, "Saisir la date anniversaire"},
        {[](data::TSQLEmprunt& p) { p.Montant = {}; }, "Saisir le montant du prêt"},
        {[](data::TSQLEmprunt& p) { p.TypeInteret.clear(); }, "Saisir le type d'intérêt"},
        {[](data::TSQLEmprunt& p) { p.Duree = 0; }, "Saisir la durée du prêt"},
        {[](data::TSQLEmprunt& p) { p.Periodicite.clear(); }, "Saisir la périodicité du prêt"},
    };
    for (const auto& c : cases) {
        auto pret = complet;
        c.vide(pret);
        EXPECT_EQ(ValeurManquanteEmprunt(pret), c.message);
    }
    // Several missing: the first in order is told.
    auto vide = data::TSQLEmprunt();
    EXPECT_EQ(ValeurManquanteEmprunt(vide), "Saisir au moins le nom du prêteur");
}

TEST(PlanRemboursement, ProposesTheNextLine)
{
    const auto pret = Pret("1000", 4, 12, "Trimestre");
    const auto premiere = ProposeNouvelleLigne(pret, nullptr);
    EXPECT_EQ(foundation::DateToISO8601(premiere.DateOperation), "2025-04-30");
    EXPECT_EQ(premiere.MontantCapital, Money());
    EXPECT_EQ(premiere.NEmprunt, 7);

    data::TSQLLigneEmprunt courante;
    courante.DateOperation = EncodeDate(2024, 3, 31);
    courante.MontantCapital = Euros("250");
    courante.CapitalRestant = Euros("100");
    courante.MontantInteret = Euros("4");
    courante.MontantAssurance = Euros("1");
    const auto suivante = ProposeNouvelleLigne(pret, &courante);
    EXPECT_EQ(foundation::DateToISO8601(suivante.DateOperation), "2024-06-30");
    // The current line repaid 250 but 100 is left, so the proposal stops at what is owed. Interest
    // and insurance are carried over as they stand.
    EXPECT_EQ(suivante.MontantCapital, Euros("100"));
    EXPECT_EQ(suivante.MontantInteret, Euros("4"));
    EXPECT_EQ(suivante.MontantAssurance, Euros("1"));
}

class PlanStocke : public ::testing::Test {
protected:
    PlanStocke() : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
        // The store's ID is kept for reading and deleting the loan; the lines refer to Numero,
        // which stays 7.
        pret_.ID = rest_.Add(pret_);
    }

    std::vector<data::TSQLLigneEmprunt> Lignes(std::int32_t emprunt)
    {
        return rest_.RetrieveRows<data::TSQLLigneEmprunt>("NEmprunt=? order by DateOperation",
                                                          {foundation::Value(emprunt)});
    }

    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
    data::TSQLEmprunt pret_ = Pret("1000", 0, 4, "Mois");
};

TEST_F(PlanStocke, StoredLinesAreNumberedAndTheCapitalOwedFollowsManualChanges)
{
    auto lignes = CalculPlanAmortissement(pret_);
    EnregistreLignesEmprunt(rest_, lignes);
    auto stockees = Lignes(7);
    ASSERT_EQ(stockees.size(), 4U);
    for (const auto& ligne : stockees) {
        EXPECT_EQ(ligne.Numero, ligne.ID);
    }
    // The user types a larger second repayment.
    stockees[1].MontantCapital = Euros("400");
    rest_.Update(stockees[1]);
    // The balances are worked out again from the loan's amount in date order: 1000 - 250 = 750, -
    // 400 = 350, - 250 = 100, - 250 = -150. The later repayments are not resized.
    RecalculeCapitalRestant(rest_, pret_);
    const auto apres = Lignes(7);
    EXPECT_EQ(apres[0].CapitalRestant, Euros("750"));
    EXPECT_EQ(apres[1].CapitalRestant, Euros("350"));
    EXPECT_EQ(apres[3].CapitalRestant, Euros("-150"));
}

TEST_F(PlanStocke, DeletingALoanDeletesItsLinesEvenWithEntries)
{
    auto lignes = CalculPlanAmortissement(pret_);
    lignes[0].NumeroSaisie = "OD-3";
    EnregistreLignesEmprunt(rest_, lignes);
    // A second loan, numbered 8, shows that the deletion is limited to the lines of number 7.
    auto autre = Pret("500", 0, 2, "Mois");
    autre.Numero = 8;
    autre.ID = rest_.Add(autre);
    auto lignesAutre = CalculPlanAmortissement(autre);
    EnregistreLignesEmprunt(rest_, lignesAutre);

    EffaceEmprunt(rest_, pret_);
    EXPECT_TRUE(Lignes(7).empty());
    EXPECT_EQ(Lignes(8).size(), 2U);
    data::TSQLEmprunt relu;
    EXPECT_FALSE(rest_.Retrieve(pret_.ID, relu));

    EffaceLignesEmprunt(rest_, 8);
    EXPECT_TRUE(Lignes(8).empty());
}

} // namespace
} // namespace ardela::accounting
