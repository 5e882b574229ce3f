// The synthesis of the generated-entries screen: its summaries and closed periods computed by
// hand, then the frame on the demonstration base with known balances in the user's charts.
#include "ui/accounting/verif_compta.h"

#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "session/base/base.h"
#include "ui/accounting/demo_compta_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;
using namespace login_steps;

// Amounts are written as text with a decimal point, such as "1250.40", and carry no currency sign
// or thousands separator.
Money M(const char* texte)
{
    return Money::Parse(texte);
}

// With 1000 on the left and 800 on the right, the result of 200 goes to the right and both totals
// read 1000. The profit flag needs the left side to be strictly larger, so two equal sides, zero
// included, are no profit.
TEST(VerifComptaResume, TheDifferenceGoesToTheSmallerSideAndBothTotalsMatch)
{
    const struct {
        const char* cas;
        Money gauche, droite, reGauche, reDroite, total;
        bool benefice;
    } cas[] = {
        {"a profit", M("1000"), M("800"), Money(), M("200"), M("1000"), true},
        {"a loss", M("800"), M("1000"), M("200"), Money(), M("1000"), false},
        {"even", M("500"), M("500"), Money(), Money(), M("500"), false},
        {"nothing", Money(), Money(), Money(), Money(), Money(), false},
    };
    for (const auto& c : cas) {
        const auto resume = Resume(c.gauche, c.droite);
        EXPECT_EQ(resume.ResultatGauche, c.reGauche) << c.cas;
        EXPECT_EQ(resume.ResultatDroite, c.reDroite) << c.cas;
        EXPECT_EQ(resume.TotalGauche, c.total) << c.cas;
        EXPECT_EQ(resume.TotalDroite, c.total) << c.cas;
        EXPECT_EQ(resume.Benefice, c.benefice) << c.cas;
    }
}

// The list has thirteen entries: the previous year at index 0, then the twelve months in the order
// of the fiscal year. April being 1, August is 5 and March is 12.
TEST(VerifComptaPeriodes, AYearFromAprilListsTheYearBeforeThenAprilToMarch)
{
    const auto periodes =
        PeriodesCloturees(EncodeDate(2024, 4, 1), EncodeDate(2025, 3, 31), true, EncodeDate(2024, 6, 30));
    ASSERT_EQ(periodes.size(), 13u);
    EXPECT_EQ(periodes[0].Nom, "Exercice N-1");
    EXPECT_TRUE(periodes[0].Cloturee);
    EXPECT_EQ(periodes[1].Nom, "Avril");
    EXPECT_EQ(periodes[12].Nom, "Mars");
    EXPECT_EQ(periodes[5].Nom, "Août");
    // Starts at 1 to leave out the previous year. Closed up to 30 June means April, May and June,
    // the indexes 1 to 3; July at 4 is the first open month.
    for (std::size_t i = 1; i < periodes.size(); ++i) {
        EXPECT_EQ(periodes[i].Cloturee, i <= 3) << periodes[i].Nom << ": closed up to the end of June";
    }
    EXPECT_EQ(MontantSynthese(Money()), "") << "a zero shows nothing";
    EXPECT_EQ(MontantSynthese(M("1234.5")), "1 234,50 €");
}

class VerifComptaTest : public DemoComptaTest {
protected:
    // Builds the user's chart before handing over the base, because Solde updates rows that must
    // already exist.
    session::IBaseComptable& Ouvre()
    {
        Fenetre();
        auto& base = Base();
        base.ConstruitPlanPremiereUtilisation();
        return base;
    }
    // A row of the user's internal chart under that name, with its totals.
    static void Resume(session::IBaseComptable& base, const std::string& nom, Money debit, Money credit,
                       Money soldeCourant = {})
    {
        // The row is tied to the current year, sector and user as well as to its name; the figures
        // are meant for that combination.
        data::TSQLPlanComptableInterneUser ligne;
        ligne.Numero = nom;
        ligne.Exercice.value = base.AnneeExercice();
        ligne.Secteur.value = base.SecteurCourant();
        ligne.Utilisateur.value = base.Utilisateur()->ID;
        ligne.TotalDebit = debit;
        ligne.TotalCredit = credit;
        // At most one of the two balances is filled: 1500 against 1250.40 leaves 249.60 on the
        // debit side and zero on the credit side, and equal totals leave both at zero.
        ligne.SoldeDebit = debit > credit ? debit - credit : Money();
        ligne.SoldeCredit = credit > debit ? credit - debit : Money();
        ligne.SoldeCourant = soldeCourant;
        base.RestClient().Add(ligne);
    }
    // Sets the balance on each row of the account for this year and user, whatever its sector, and
    // writes only the SoldeCourant column.
    static void Solde(session::IBaseComptable& base, const std::string& numero, Money solde)
    {
        auto& rest = base.RestClient();
        auto lignes = rest.RetrieveRows<data::TSQLPlanComptableOfficielUser>(
            "(Exercice=?) and (Utilisateur=?) and (Numero=?)",
            {Value(base.AnneeExercice()), Value(base.Utilisateur()->ID), Value(numero)});
        // Leaves only this helper when the account is missing: the failure is recorded and the
        // calling test carries on.
        ASSERT_FALSE(lignes.empty()) << numero;
        for (auto& ligne : lignes) {
            ligne.SoldeCourant = solde;
            rest.Update(ligne, {"SoldeCourant"});
        }
    }
};

TEST_F(VerifComptaTest, TheFrameShowsTheFiguresOfTheUsersChartsAndTheLight)
{
    auto& base = Ouvre();
    Resume(base, "journalBanque", M("1500"), M("1250.40"));
    Resume(base, "Journaux", M("1500"), M("1250.40"));
    Resume(base, "BalanceCompteBilan", M("900"), M("300"));
    Resume(base, "Actif", Money(), Money(), M("700"));
    Resume(base, "Passif", Money(), Money(), M("650"));
    Solde(base, "7", M("800"));
    Solde(base, "6", M("1000"));
    // Comes after the rows have been written through the REST client and before the frame reads
    // its figures, so that the balances shown are the new ones.
    window_->Base()->ResetTableBalances(nullptr);

    TVerifCompta cadre(nullptr);
    cadre.initialise(base, foundation::TNiveauErreur::neWarning);
    // Finds a label by its component name, so the figures below are read as the user sees them,
    // with their formatting.
    const auto texte = [&](const char* nom) { return cadre.Composant(nom)->text().toStdString(); };
    EXPECT_EQ(texte("JBQ_Debit"), "1 500,00 €");
    EXPECT_EQ(texte("JBQ_Credit"), "1 250,40 €");
    EXPECT_EQ(texte("JBQ_Difference"), "249,60 €") << "the difference without its sign";
    EXPECT_EQ(texte("JGL_Difference"), "249,60 €");
    EXPECT_EQ(texte("JCA_Debit"), "") << "a journal without its row reads as zero";
    // 900 debit less 300 credit leaves 600 on the debit side; the credit balance is zero and
    // therefore blank.
    EXPECT_EQ(texte("CB_SDebit"), "600,00 €");
    EXPECT_EQ(texte("CB_SCredit"), "");
    // products 800, charges 1 000: a loss of 200 under the products
    EXPECT_EQ(cadre.Label17->text().toStdString(), "Résultat (déficit)");
    EXPECT_EQ(texte("Produit"), "800,00 €");
    EXPECT_EQ(texte("RE_Produit"), "200,00 €");
    EXPECT_EQ(texte("RE_Charge"), "");
    // The loss of 200 added to the products of 800 equals the charges of 1 000, so both columns
    // close on the same total.
    EXPECT_EQ(texte("TG_Produit"), "1 000,00 €");
    EXPECT_EQ(texte("TG_Charge"), "1 000,00 €");
    // assets 700, liabilities 650: 50 on the liabilities' side
    EXPECT_EQ(texte("RE_Passif"), "50,00 €");
    EXPECT_EQ(texte("TG_Actif"), "700,00 €");
    EXPECT_EQ(texte("TG_Passif"), "700,00 €");

    // The level passed to initialise picks the light: a warning shows the orange one and hides the
    // two others.
    EXPECT_FALSE(cadre.FeuOrange->isHidden());
    EXPECT_TRUE(cadre.FeuRouge->isHidden());
    EXPECT_TRUE(cadre.FeuVert->isHidden());
    // The previous year and twelve months. The demonstration year starts in January, hence January
    // at index 1, where the year from April has "Avril".
    ASSERT_EQ(cadre.Periode->count(), 13);
    EXPECT_EQ(cadre.Periode->item(1)->text(), "Janvier");
    // the check marks are the base's
    cadre.Periode->item(2)->setCheckState(Qt::Checked);
    // The tick is taken back at once, before control returns to the caller, so the list cannot be
    // used to close a period.
    EXPECT_EQ(cadre.Periode->item(2)->checkState(), Qt::Unchecked);

    EXPECT_EQ(accounting::NiveauMessages(base), foundation::TNiveauErreur::neNone) << "no finding";
    data::TSQLLogGeneration constat;
    constat.Exercice = base.AnneeExercice();
    constat.Secteur = base.SecteurCourant();
    constat.NiveauErreur = foundation::TNiveauErreur::neWarning;
    base.RestClient().Add(constat);
    constat.NiveauErreur = foundation::TNiveauErreur::neError;
    // An error ranks above a warning, so the result would change if the other sector's finding
    // were counted.
    constat.Secteur = base.SecteurCourant() + 1;
    base.RestClient().Add(constat);
    EXPECT_EQ(accounting::NiveauMessages(base), foundation::TNiveauErreur::neWarning)
        << "another sector's error aside";
}

} // namespace
} // namespace ardela::ui
