// Entries made from the forecast on the demonstration base: balanced ledger lines, the VAT of a
// line, the forecast lines marked with their entries, and a refused grouping or a kind that makes
// nothing leaving the base as it was.
#include "accounting/saisie/creation_saisie_cyclique.h"

#include "data/model/record_previsionnel.h"
#include "data/model/records_accounting.h"
#include "session/base/base.h"
#include "ui/accounting/demo_compta_fixture.h"

#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using accounting::TOccurrence;
using foundation::Money;
using foundation::TDateTime;
using foundation::Value;

// Helpers to store forecast lines, list the occurrences of a month and read back how far a line
// has been made. They all go through Base(), which dereferences the main window, so a test has to
// call Fenetre() before using them.
class CreationCycliqueTest : public DemoComptaTest {
protected:
    // Stores a monthly forecast line and returns its ID. The reference date is 14 days after the
    // start of the fiscal year, so a year that starts on 1 January gives 15 January, and each
    // month listed by Mois holds one occurrence of the line.
    data::TID Prevision(const char* compte, const char* contrepartie, Money montant, Money taux,
                        const char* libelle)
    {
        data::TSQLPrevisionnel p;
        p.DateReference = foundation::IncDay(Base().DebutExercice(), 14);
        p.Periode = data::TPeriode::p_mois;
        p.Compte = compte;
        p.ContrePartie = contrepartie;
        p.Montant = montant;
        p.TauxTVA = taux;
        // The VAT account goes with a rate: a line without VAT leaves it empty.
        p.CompteTVA = taux.IsZero() ? "" : "4457";
        p.CompteAnalytique1 = p.CompteAnalytique2 = p.CompteAnalytique3 = "9999";
        p.Libelle = libelle;
        p.Secteur.value = Base().SecteurCourant();
        return Base().RestClient().Add(p);
    }
    // Lists the occurrences of one month of the fiscal year, counted from zero. The last day is
    // found by adding a month and taking one day off: in a year that starts on 1 January, month 1
    // runs from 1 February to the end of February, whatever its length.
    std::vector<TOccurrence> Mois(int mois)
    {
        const TDateTime debut = foundation::IncMonth(Base().DebutExercice(), mois);
        return accounting::ChargeOccurrences(Base().RestClient().RetrieveRows<data::TSQLPrevisionnel>({}, {}),
                                             debut, foundation::IncDay(foundation::IncMonth(debut, 1), -1),
                                             {});
    }
    // Reads the line again from the base, since the mark is written there. It is no date as long
    // as nothing has been made from the line.
    TDateTime Marque(data::TID id)
    {
        data::TSQLPrevisionnel p;
        Base().RestClient().Retrieve(id, p);
        return p.DateFinCreationSaisie;
    }
    std::size_t Entrees() { return Base().RestClient().RetrieveRows<data::TSQLMultiligne>({}, {}).size(); }
};

TEST_F(CreationCycliqueTest, OccurrencesBecomeBalancedEntriesAndTheirLinesAreMarked)
{
    Fenetre();
    const auto loyer = Prevision("6063", "512", Money::FromUnits(300), {}, "Loyer");
    // Stored second, after the rent. The checks below count on that order when they take index 1
    // of the occurrences and of the created entries for the sale.
    const auto vente = Prevision("706", "512", Money::FromUnits(100), Money::FromUnits(20), "Vente");
    auto lignes = Mois(0);
    ASSERT_EQ(lignes.size(), 2u);
    // Gives each line its mode from the choices. It has to run before CreeSaisies, and again when
    // the choices change, as the next test does.
    accounting::AffecteModes(lignes, {});
    accounting::TOptionsCreation options;
    const auto resultat = accounting::CreeSaisies(Base(), lignes, options);
    ASSERT_EQ(resultat.Numeros.size(), 2u) << resultat.Rapport;
    for (const auto numero : resultat.Numeros) {
        const auto ecritures =
            Base().RestClient().RetrieveRows<data::TSQLEcriture>("Ventilation=?", {Value(numero)});
        ASSERT_FALSE(ecritures.empty());
        Money debit;
        Money credit;
        for (const auto& e : ecritures) {
            debit = debit + e.MontantDebit;
            credit = credit + e.MontantCredit;
        }
        EXPECT_EQ(debit, credit) << numero;
    }
    // the VAT of the sale: 100.00 on the account, 20.00 on the VAT account, 120.00 on the bank
    const auto ventes =
        Base().RestClient().RetrieveRows<data::TSQLEcriture>("Ventilation=?", {Value(resultat.Numeros[1])});
    // Debits in the first amount, credits in the second, added up per account. A new key starts
    // with two zero amounts, so the sums need no setup.
    std::map<std::string, std::pair<Money, Money>> parCompte;
    for (const auto& e : ventes) {
        parCompte[e.Compte].first = parCompte[e.Compte].first + e.MontantDebit;
        parCompte[e.Compte].second = parCompte[e.Compte].second + e.MontantCredit;
    }
    EXPECT_EQ(parCompte["706"].second, Money::FromUnits(100));
    EXPECT_EQ(parCompte["4457"].second, Money::FromUnits(20));
    EXPECT_EQ(parCompte["512"].first, Money::FromUnits(120));
    // The ledger lines above are generated; this looks at the entered line on the VAT account,
    // whose label must end with the rate.
    const auto lignesTva = Base().RestClient().RetrieveRows<data::TSQLSaisie>(
        "Ventilation=? AND CodeArticle=?", {Value(resultat.Numeros[1]), Value("4457")});
    ASSERT_EQ(lignesTva.size(), 1u);
    EXPECT_TRUE(lignesTva[0].Libelle.ends_with("TVA 20%")) << lignesTva[0].Libelle;

    // The mark is the date of the occurrence made, and that is what takes the month out of the
    // list just below.
    EXPECT_EQ(Marque(loyer), lignes[0].Date);
    EXPECT_EQ(Marque(vente), lignes[1].Date);
    EXPECT_TRUE(Mois(0).empty()) << "a month made is no longer listed";
}

TEST_F(CreationCycliqueTest, ARefusedGroupingOrAKindThatMakesNothingLeavesTheBaseAsItWas)
{
    Fenetre();
    const auto a = Prevision("706", "512", Money::FromUnits(50), {}, "Cotisation A");
    const auto b = Prevision("706", "531", Money::FromUnits(70), {}, "Cotisation B");
    // The base may already hold entries, so the checks compare with this count and not with a
    // fixed number.
    const auto avant = Entrees();

    // two counterparts grouped outside "OD"
    auto lignes = Mois(1);
    ASSERT_EQ(lignes.size(), 2u);
    accounting::TOptionsCreation options;
    options.Choix.Regroupement = true;
    accounting::AffecteModes(lignes, options.Choix);
    options.DateRegroupement = lignes[0].Date;
    // Caught by hand so that the message can be examined. The failure inside the block is reached
    // if nothing is thrown.
    try {
        accounting::CreeSaisies(Base(), lignes, options);
        ADD_FAILURE() << "the grouping is refused";
    } catch (const accounting::ECreationCyclique& e) {
        EXPECT_NE(std::string(e.what()).find("les contrepartie doivent être sur un compte unique"),
                  std::string::npos);
    }
    EXPECT_EQ(Entrees(), avant);
    // The refusal comes before anything is marked, so the same lines can be used again for the
    // grouping below.
    EXPECT_TRUE(Marque(a).IsNoDate());

    // the same grouped as "OD": each row keeps its counterpart, one entry
    options.Choix.ChoixRecette = 5;
    // The lines still carry the modes of the former choice, so they are assigned again. The date
    // of the grouping stays as set above.
    accounting::AffecteModes(lignes, options.Choix);
    auto resultat = accounting::CreeSaisies(Base(), lignes, options);
    EXPECT_EQ(resultat.Numeros.size(), 1u) << resultat.Rapport;
    EXPECT_EQ(Entrees(), avant + 1);

    // a kind that makes nothing is not marked either
    lignes = Mois(2);
    ASSERT_EQ(lignes.size(), 2u);
    // Two ways for a line to make nothing: the first has a kind that creates no entry, the second
    // is unticked.
    lignes[0].Mode = accounting::TexteMode(accounting::kcMultiUnique);
    lignes[1].Coche = false;
    resultat = accounting::CreeSaisies(Base(), lignes, {});
    EXPECT_TRUE(resultat.Numeros.empty());
    EXPECT_NE(resultat.Rapport.find("la ligne n'est pas marquée"), std::string::npos);
    // Both lines went through the grouped entry of the month before, so an empty mark is not
    // expected. What counts is that the mark has not moved up to this month's date.
    EXPECT_LT(Marque(a), lignes[0].Date);
    EXPECT_LT(Marque(b), lignes[1].Date);
}

} // namespace
} // namespace ardela::ui
