/*
 * Checks how an invoice amount is split into analytic rows, first through the free functions for
 * shares, periods and labels, then through the calculator working on a member base. In the
 * calculator tests TypeVentilationExit comes first, as it sets the period, the label and the
 * visible groups for the kind; the amounts follow. Lignes then returns the rows without the test
 * needing the database, while Button1Click stores them, and the results are read back through
 * seed_. There, Origine 7 selects the rows and Origine 6 the counterpart that carries their total.
 */
#include "accounting/saisie/ventilation_analytique.h"

#include "accounting/saisie/ventilation_fixture.h"
#include "foundation/core/error_ardela.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace ardela::accounting::testing {
namespace {

using foundation::TTypeOperation;

// The shares of amounts whose cents do not divide by five: each share to the cent, the third
// taking what the first two leave, so that nothing is lost or counted twice.
TEST(RepartitionVentilation, TheThreeSharesAddUpToTheTotalToTheCent)
{
    // The first two shares are a fifth rounded to the nearest cent, and the third is the
    // remainder: 99 gives 19.8, so 20 and 20, then 99 - 40 = 59. With 1 the fifths round to 0 and
    // the third share takes the whole cent. A fifth of a whole number of cents never falls on a
    // half, so no case depends on how ties are rounded.
    const struct {
        std::int64_t total, a, c;
    } cas[] = {
        {10000, 2000, 6000}, {5, 1, 3},           {1, 0, 1},           {3, 1, 1},    {7, 1, 5}, {13, 3, 7},
        {99, 20, 59},        {10001, 2000, 6001}, {12345, 2469, 7407}, {-5, -1, -3}, {0, 0, 0},
    };
    for (const auto& c : cas) {
        const TRepartitionVentilation r = RepartitionVentilation(Money::FromCents(c.total));
        EXPECT_EQ(r.A, Money::FromCents(c.a)) << c.total;
        EXPECT_EQ(r.B, Money::FromCents(c.a)) << c.total;
        EXPECT_EQ(r.C, Money::FromCents(c.c)) << c.total;
        EXPECT_EQ(r.A + r.B + r.C, Money::FromCents(c.total)) << c.total;
    }
}

TEST(PeriodeVentilation, EachRuleGivesItsMonthsFromTheInvoiceDate)
{
    // A day in mid-month shows that the rules work on whole months: except for LaDate, periods
    // start on the first and end on the last day of a month.
    const auto d = EncodeDate(2024, 5, 15);
    // The quarters here are three months counted from the invoice's month, not calendar quarters.
    // For May, the previous one runs from February to April and the current one from May to July.
    const struct {
        TReglePeriode regle;
        foundation::TDateTime debut, fin;
    } cas[] = {
        {TReglePeriode::TrimestrePrecedent, EncodeDate(2024, 2, 1), EncodeDate(2024, 4, 30)},
        {TReglePeriode::TrimestreCourant, EncodeDate(2024, 5, 1), EncodeDate(2024, 7, 31)},
        {TReglePeriode::SixMois, EncodeDate(2024, 5, 1), EncodeDate(2024, 10, 31)},
        {TReglePeriode::DouzeMois, EncodeDate(2024, 5, 1), EncodeDate(2025, 4, 30)},
        {TReglePeriode::LaDate, d, d},
    };
    for (const auto& c : cas) {
        const TPeriodeVentilation p = PeriodeVentilation(c.regle, d);
        EXPECT_EQ(p.Debut, c.debut) << static_cast<int>(c.regle);
        EXPECT_EQ(p.Fin, c.fin) << static_cast<int>(c.regle);
    }
    // across the year and a leap February
    EXPECT_EQ(PeriodeVentilation(TReglePeriode::TrimestrePrecedent, EncodeDate(2024, 1, 9)).Debut,
              EncodeDate(2023, 10, 1));
    // December, January and February make the three months, so the end must be the last day of
    // February, the 29th in 2024. Starting from the 31st must not push the end into March.
    EXPECT_EQ(PeriodeVentilation(TReglePeriode::TrimestreCourant, EncodeDate(2023, 12, 31)).Fin,
              EncodeDate(2024, 2, 29));

    // The billing mode is matched by its exact text, accent included: "aprés" selects the previous
    // quarter, while "apres" is unknown and falls back to the invoice date alone.
    EXPECT_EQ(RegleInfogerance("Forfait d'avance"), TReglePeriode::TrimestreCourant);
    EXPECT_EQ(RegleInfogerance("Forfait aprés"), TReglePeriode::TrimestrePrecedent);
    EXPECT_EQ(RegleInfogerance("Forfait apres"), TReglePeriode::LaDate);
}

TEST(LibelleVentilation, TelephonyNamesItsQuarterAndTheCallsTheQuarterBeforeToday)
{
    // Calendar quarters are used here, unlike in PeriodeVentilation: May belongs to the second.
    // The spaces around the given label are trimmed before the text is added.
    EXPECT_EQ(LibelleTelephonie(" Facture ", EncodeDate(2024, 5, 15)),
              "Facture <b>Téléphonie 2éme trimestre 2024</b>\r %TELEPHONIE%");
    EXPECT_EQ(LibelleTelephonie("F", EncodeDate(2024, 1, 1)),
              "F <b>Téléphonie 1er trimestre 2024</b>\r %TELEPHONIE%");
    // The invoice date stays the same for all cases, so the change of label comes from the third
    // argument, the current day. Months 3 and 4 lie on either side of a quarter's end, and a day
    // in the first quarter goes back to the previous year.
    const auto d = EncodeDate(2024, 5, 15);
    const struct {
        int mois;
        const char* libelle;
    } cas[] = {
        {1, "F Hors forfait octobre/novembre/décembre 2023"},
        {3, "F Hors forfait octobre/novembre/décembre 2023"},
        {4, "F Hors forfait janvier/février/mars 2024"},
        {6, "F Hors forfait janvier/février/mars 2024"},
        {7, "F Hors forfait avril/mai/juin 2024"},
        {10, "F Hors forfait juillet/aout/septembre 2024"},
        {12, "F Hors forfait juillet/aout/septembre 2024"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(LibelleHorsForfait("F", d, EncodeDate(2024, c.mois, 2)), c.libelle) << c.mois;
    }
    // The digits after 411 are read as a number, so leading zeros vanish: 0000042 gives 42. With
    // nothing after the prefix there is no number to read, and the call throws.
    EXPECT_EQ(NumeroClient("4110000042"), 42);
    EXPECT_THROW(NumeroClient("411"), ECalculateurAnalytique);
    EXPECT_THROW(TypeVentilation(7), ECalculateurAnalytique);
}

TEST_F(Ventilation, TheRowsOfEachKindCarryItsAccountAndCodes)
{
    for (int index = 0; index < static_cast<int>(TypesVentilation().size()); ++index) {
        // A new calculator for each kind keeps the period, label and amounts of one kind out of
        // the next.
        TCalculateurAnalytiqueTz calc = Calculateur();
        calc.TypeVentilationExit(index);
        calc.CalcGlobal = Money::FromCents(12345);
        const auto lignes = calc.Lignes(EncodeDate(2024, 5, 20));
        ASSERT_EQ(lignes.size(), 3U) << index;
        // The first two rows have fixed third codes; only the last row takes its code from the
        // kind.
        const char* codes3[] = {"6", "8", TypesVentilation().at(static_cast<std::size_t>(index)).Code3};
        // A fifth of 12345 is exactly 2469, and the remainder is 12345 - 2 * 2469 = 7407.
        const std::int64_t montants[] = {2469, 2469, 7407};
        for (std::size_t i = 0; i < 3; ++i) {
            const TLigneMultiligne& l = lignes.at(i);
            EXPECT_EQ(l.TypeOp, TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT);
            EXPECT_EQ(l.Montant, Money::FromCents(montants[i])) << index << " " << i;
            EXPECT_EQ(l.Compte, TypesVentilation().at(static_cast<std::size_t>(index)).Compte);
            EXPECT_EQ(l.Tresorerie, "4110000042");
            EXPECT_EQ(l.NumeroPiece, "P31");
            EXPECT_EQ(l.NumeroMultiligne, numero_);
            // Telephony puts the customer's number there, 42 from account 4110000042; the other
            // kinds use the constant 9999.
            EXPECT_EQ(l.CodeAna1, index == kVentilationTelephonie ? "42" : "9999");
            EXPECT_EQ(l.CodeAna2, "3");
            EXPECT_EQ(l.CodeAna3, codes3[i]) << index << " " << i;
            EXPECT_EQ(l.Libelle, calc.Libelle);
        }
    }
}

TEST_F(Ventilation, GeneratingAddsTheRowsTheCounterpartAndThePeriod)
{
    TCalculateurAnalytiqueTz calc = Calculateur();
    calc.TypeVentilationExit(3);
    EXPECT_TRUE(calc.GroupBox2Visible);
    EXPECT_FALSE(calc.GroupBox3Visible);
    EXPECT_EQ(calc.Libelle, "Facture 31 ");
    // Five cents split into 1, 1 and 3, the amounts read back below as 0.01;0.01;0.03.
    calc.CalcGlobal = Money::FromCents(5);
    calc.Button1Click(EncodeDate(2024, 5, 20));

    const std::string ventilation = std::to_string(numero_);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Origine=7 AND Ventilation=" + ventilation), 3);
    // The inner query sorts by ID before group_concat joins the amounts, so the text also checks
    // that the shares were stored in order.
    EXPECT_EQ(seed_
                  ->OneFieldValue("SELECT group_concat(Montant, ';') FROM (SELECT Montant FROM Saisie WHERE "
                                  "Origine=7 AND Ventilation=" +
                                  ventilation + " ORDER BY ID)")
                  ->ToTextOr(""),
              "0.01;0.01;0.03");
    EXPECT_EQ(
        seed_->OneFieldValue("SELECT Montant FROM Saisie WHERE Origine=6 AND Ventilation=" + ventilation)
            ->ToMoney(),
        Money::FromCents(5));
    data::TSQLMultiligne relu;
    // The period is read from the stored record and not from the calculator, which proves that it
    // was saved. Kind 3 covers twelve months here, from May 2024 to April 2025.
    ASSERT_TRUE(seed_->Retrieve(numero_, relu));
    ASSERT_TRUE(relu.DebutPeriode.has_value());
    EXPECT_EQ(*relu.DebutPeriode, EncodeDate(2024, 5, 1));
    EXPECT_EQ(*relu.FinPeriode, EncodeDate(2025, 4, 30));
    EXPECT_TRUE(interaction_.Dialogs().empty());
}

TEST_F(Ventilation, ARowTheEntryChecksRefuseStopsTheGenerationBeforeTheTotalAndPeriod)
{
    // an invoice dated out of the fiscal year: its rows are refused
    TCalculateurAnalytiqueTz calc{*base_,  gere_, "Facture 31 ", EncodeDate(2025, 1, 15),
                                  numero_, "F31", "4110000042",  "P31"};
    calc.TypeVentilationExit(3);
    calc.CalcGlobal = Money::FromCents(10000);
    // The refusal is shown as a dialog and then stops the generation with EAbort. The checks below
    // show that no row was added, the counterpart still amounts to zero and the period is still
    // unset.
    EXPECT_THROW(calc.Button1Click(EncodeDate(2024, 5, 20)), foundation::EAbort);
    EXPECT_FALSE(interaction_.Dialogs().empty()) << "the refusal is told";
    const std::string ventilation = std::to_string(numero_);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Origine=7 AND Ventilation=" + ventilation), 0);
    EXPECT_EQ(
        seed_->OneFieldValue("SELECT Montant FROM Saisie WHERE Origine=6 AND Ventilation=" + ventilation)
            ->ToMoney(),
        Money());
    data::TSQLMultiligne relu;
    ASSERT_TRUE(seed_->Retrieve(numero_, relu));
    EXPECT_FALSE(relu.DebutPeriode.has_value());
}

// The customer's family gives the flat fee and the billing mode; its calls of the quarter
// before the invoice are re-invoiced on a fourth row.
TEST_F(Ventilation, TelephonyBillsThreeMonthsOfFlatFeeAndThePreviousQuartersCalls)
{
    // The family is tied to the invoice by its third-party account. The fee is stored as text with
    // a decimal comma, so "30,50" must be read as 3050 cents.
    data::TSQLFamille famille;
    famille.CompteTiers = "4110000042";
    famille.Data.Document() = nlohmann::json{{"fp_montantforfaittelephonie", "30,50"},
                                             {"type_facturation_infogerance", "Forfait aprés"}};
    seed_->Add(famille);
    // Each purchase left out differs from the counted ones in one respect: date, customer or item.
    // The amounts are all different, so a row wrongly included shows in the sum, which must be
    // 1001 + 250 = 1251.
    const struct {
        const char* article;
        const char* client;
        int mois, jour;
        std::int64_t centimes;
    } achats[] = {
        {"6040000004", "42", 2, 1, 1001},  // counted: first day of the quarter
        {"6040000004", "42", 4, 30, 250},  // counted: last day
        {"6040000004", "42", 5, 1, 7000},  // the invoice's own quarter
        {"6040000004", "43", 3, 10, 8000}, // another customer
        {"6040000005", "42", 3, 10, 9000}, // another item
    };
    for (const auto& a : achats) {
        data::TSQLSaisie achat;
        achat.CodeArticle = a.article;
        achat.CodeAnalytique1 = a.client;
        achat.DateOperation = EncodeDate(2024, a.mois, a.jour);
        achat.Montant = Money::FromCents(a.centimes);
        achat.Exercice.value = 2024;
        seed_->Add(achat);
    }

    TCalculateurAnalytiqueTz calc = Calculateur();
    // The period of this kind follows the family's billing mode, and the flat fee stays at zero
    // because it belongs to telephony.
    calc.TypeVentilationExit(0);
    EXPECT_EQ(calc.Periode.Debut, EncodeDate(2024, 2, 1)) << "billed after: the previous quarter";
    EXPECT_EQ(calc.Periode.Fin, EncodeDate(2024, 4, 30));
    EXPECT_TRUE(calc.CalcMontantForfait.IsZero());

    // The same calculator changes kind, so the groups must swap and the period be computed again.
    // The fee becomes 3 * 3050 = 9150. The billed period is now the current quarter, while
    // PeriodeAppels keeps the previous one for the calls.
    calc.TypeVentilationExit(kVentilationTelephonie);
    EXPECT_FALSE(calc.GroupBox2Visible);
    EXPECT_TRUE(calc.GroupBox3Visible);
    EXPECT_FALSE(calc.LibelleEnabled);
    EXPECT_EQ(calc.CalcMontantForfait, Money::FromCents(9150));
    EXPECT_EQ(calc.CalcMontantHorsForfait, Money::FromCents(1251));
    EXPECT_EQ(calc.PeriodeAppels.Debut, EncodeDate(2024, 2, 1));
    EXPECT_EQ(calc.PeriodeAppels.Fin, EncodeDate(2024, 4, 30));
    EXPECT_EQ(calc.Periode.Debut, EncodeDate(2024, 5, 1));
    EXPECT_EQ(calc.Periode.Fin, EncodeDate(2024, 7, 31));

    const auto lignes = calc.Lignes(EncodeDate(2024, 5, 20));
    ASSERT_EQ(lignes.size(), 4U);
    // Only the flat fee is shared: 9150 / 5 = 1830 twice, then 5490. The calls, 1251, go whole to
    // the fourth row.
    const std::int64_t montants[] = {1830, 1830, 5490, 1251};
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        EXPECT_EQ(lignes.at(i).Montant, Money::FromCents(montants[i])) << i;
        EXPECT_EQ(lignes.at(i).CodeAna1, "42") << i;
    }
    // The months named here follow the date passed to Lignes: 20 May is in the second quarter, so
    // the label names the first.
    EXPECT_EQ(lignes.at(3).Libelle, "Facture 31 Hors forfait janvier/février/mars 2024");
    EXPECT_EQ(lignes.at(3).CodeAna3, "1");
    EXPECT_EQ(lignes.at(3).Compte, "7011000005");

    calc.CalcMontantHorsForfait = Money();
    EXPECT_EQ(calc.Lignes(EncodeDate(2024, 5, 20)).size(), 3U) << "no calls, no fourth row";
}

} // namespace
} // namespace ardela::accounting::testing
