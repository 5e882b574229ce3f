// The balances split by cost sharing over both charts, the repayment summary built from the
// internal one, and the statement the reference base proposes for the shared lines.
#include "accounting/mutualisation/balance_mutualisation.h"

#include "accounting/mutualisation/partage_fixture.h"
#include "data/connection/qd_memory_table.h"
#include "foundation/files/file_provider.h"
#include "session/reports/code_etat.h"
#include "session/reports/report_base.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace ardela::accounting {
namespace {

using foundation::Money;
using foundation::Value;

// Fills both user charts for 2024 before each test. The official accounts carry their totals,
// while the internal ones carry none, so the amounts expected there come from the entries and from
// the values set in the test engine.
class BalancesPartage : public testing::Partage {
protected:
    BalancesPartage()
    {
        const data::TID utilisateur = base_->Utilisateur()->ID;
        const struct {
            const char* numero;
            bool credit;
            const char* debit;
            const char* creditTotal;
        } officiels[] = {
            {"606000", false, "380", "0"}, {"708000", true, "30", "400"}, {"512000", false, "900", "0"}};
        for (const auto& o : officiels) {
            data::TSQLPlanComptableOfficielUser compte;
            compte.Numero = o.numero;
            compte.Intitule = std::string("Compte ") + o.numero;
            compte.Exercice.value = 2024;
            compte.Utilisateur.value = utilisateur;
            compte.Secteur.value = 1;
            compte.CompteTerminal = true;
            compte.Credit = o.credit;
            compte.TotalDebit = Money::Parse(o.debit);
            compte.TotalCredit = Money::Parse(o.creditTotal);
            // The balance is positive on the account's own side: 708000 is a credit account with
            // 400 - 30 = 370, and 606000 a debit account with 380 - 0 = 380.
            compte.SoldeCourant =
                o.credit ? compte.TotalCredit - compte.TotalDebit : compte.TotalDebit - compte.TotalCredit;
            seed_->Add(compte);
        }
        // Ordre deliberately disagrees with the order of the numbers: by number 19-112 would come
        // first, by tree it comes after 70-100. Account 70 has the lowest order but is not
        // terminal, so it would show up at the head of the table if it were not filtered out.
        const struct {
            const char* numero;
            bool credit;
            int ordre;
            bool terminal;
        } internes[] = {{"60-100", false, 2, true},
                        {"70-100", true, 3, true},
                        {"19-112", true, 4, true},
                        {"70", true, 1, false},
                        {"60-200", false, 5, true}};
        for (const auto& i : internes) {
            data::TSQLPlanComptableInterneUser compte;
            compte.Numero = i.numero;
            compte.Intitule = std::string("Interne ") + i.numero;
            compte.Exercice.value = 2024;
            compte.Utilisateur.value = utilisateur;
            compte.Secteur.value = 1;
            compte.CompteTerminal = i.terminal;
            compte.Credit = i.credit;
            compte.Ordre = i.ordre;
            seed_->Add(compte);
        }
    }

    // Adds one entry. mutualise says whether the line belongs to the sharing at all, and partagee
    // whether it has been shared out already; a line with the first but not the second is still
    // pending.
    void Ligne(int exercice, const char* compte, const char* interne, const char* debit, const char* credit,
               bool partagee, bool mutualise = true)
    {
        data::TSQLEcriture ligne;
        // The counter gives each entry of a test its own number: "1-1", "2-1" and so on.
        ligne.Numero = std::to_string(++lignes_) + "-1";
        ligne.Compte = compte;
        ligne.CompteInterne = interne;
        ligne.MontantDebit = Money::Parse(debit);
        ligne.MontantCredit = Money::Parse(credit);
        ligne.Mutualisation = mutualise;
        ligne.Exercice.value = exercice;
        // The date is what marks a line as shared out. It is left unset on the others and falls
        // within the line's own fiscal year.
        if (partagee) {
            ligne.DateMutualisation = foundation::EncodeDate(exercice, 6, 30);
        }
        seed_->Add(ligne);
    }

    // Collects the currency columns of one account by name, with null read as zero. It moves the
    // table's cursor to that row. An unknown number is reported with ADD_FAILURE, because ASSERT
    // cannot be used in a function that returns a value, and the map comes back empty.
    static std::map<std::string, Money> Montants(data::TQDMemoryTable& table, const std::string& numero)
    {
        std::map<std::string, Money> montants;
        if (!table.AllerA("Numero", Value(numero))) {
            ADD_FAILURE() << numero << " not in the table";
            return montants;
        }
        for (const auto& champ : table.FieldDefs()) {
            if (champ.DataType == data::TFieldType::ftCurrency) {
                montants[champ.Name] = table.FieldValue(champ.Name).ToMoneyOr(Money());
            }
        }
        return montants;
    }

    int lignes_ = 0;
};

TEST_F(BalancesPartage, TheOfficialChartSplitsSharedOutPendingAndTheRest)
{
    // For 606000, 300 shared out and 50 pending make 350, and the real 380 leaves 30 outside the
    // sharing. For 708000, 100 of credit less 30 of debit is 70 pending; outside remain 400 - 100
    // = 300 of credit and 30 - 30 = 0 of debit. 512000 has no shared line, so its 900 stay
    // outside. Counting either of the last two lines would break the 606000 figures.
    Ligne(2024, "606000", "60-100", "300", "0", true);
    Ligne(2024, "606000", "60-100", "50", "0", false);
    Ligne(2024, "708000", "70-100", "0", "100", false);
    Ligne(2024, "708000", "70-100", "30", "0", false);
    Ligne(2024, "606000", "60-100", "999", "0", false, false); // not shared
    Ligne(2023, "606000", "60-100", "777", "0", false);        // another fiscal year

    auto table = BalanceMutualisationPCG(*base_);
    ASSERT_EQ(table->RecordCount(), 3);
    table->First();
    EXPECT_EQ(table->FieldValue("Numero").ToText(), "512000") << "in the order of the numbers";
    EXPECT_EQ(table->FieldValue("Groupe").ToText(), "5");

    // Only the columns that matter for each account are listed; the loop below does not look at
    // the others.
    const struct {
        const char* numero;
        std::map<std::string, const char*> attendu;
    } cas[] = {
        {"606000",
         {{"Reel_Solde", "380"},
          {"Ensemble_Mutualise_Solde", "300"},
          {"Ensemble_NonMutualise_Solde", "50"},
          {"Ensemble_TotalDebit", "350"},
          {"Ensemble_Solde", "350"},
          {"AC_Hors_Ensemble_TotalDebit", "30"},
          {"AC_Hors_Ensemble_Solde", "30"}}},
        {"708000",
         {{"Reel_Solde", "370"},
          {"Ensemble_Mutualise_Solde", "0"},
          {"Ensemble_NonMutualise_TotalCredit", "100"},
          {"Ensemble_NonMutualise_Solde", "70"},
          {"Ensemble_Solde", "70"},
          {"AC_Hors_Ensemble_TotalCredit", "300"},
          {"AC_Hors_Ensemble_Solde", "300"}}},
        {"512000",
         {{"Reel_Solde", "900"},
          {"Ensemble_Solde", "0"},
          {"AC_Hors_Ensemble_TotalDebit", "900"},
          {"AC_Hors_Ensemble_Solde", "900"}}},
    };
    for (const auto& c : cas) {
        const auto montants = Montants(*table, c.numero);
        for (const auto& [colonne, valeur] : c.attendu) {
            // at() throws when a column is missing, so a renamed column cannot pass as a zero
            // amount.
            EXPECT_EQ(montants.at(colonne), Money::Parse(valeur)) << c.numero << " " << colonne;
        }
    }
}

TEST_F(BalancesPartage, TheInternalChartAddsThePreviousYearAndTheBudgets)
{
    // For 60-100 the current year has 20 shared out. The previous year has 80 shared out and 5
    // pending, together 85.
    Ligne(2024, "708000", "70-100", "0", "100", false);
    Ligne(2024, "708000", "70-100", "30", "0", false);
    Ligne(2024, "606000", "60-100", "20", "0", true);
    Ligne(2023, "606000", "60-100", "80", "0", true);
    Ligne(2023, "606000", "60-100", "5", "0", false);
    // The engine supplies what the entries cannot: 200 of real balance last year, which leaves 200
    // - 85 = 115 outside the sharing, and a budget of 90 with 40 of it shared, which leaves 50.
    moteur_->valeursPI["SoldeAnterieurNMoins1 60-100"] = Money::FromUnits(200);
    moteur_->valeursPI["BudgetDontMutualisationNPlus1 60-100"] = Money::FromUnits(40);
    moteur_->valeursPI["BudgetNPlus1 60-100"] = Money::FromUnits(90);

    auto table = BalanceMutualisationPCI(*base_);
    ASSERT_EQ(table->RecordCount(), 4) << "terminal accounts only";
    table->First();
    // The account with order 2 leads, since 70 with order 1 is not terminal. Sorting by number
    // would have put 19-112 here.
    EXPECT_EQ(table->FieldValue("Numero").ToText(), "60-100") << "in tree order";
    EXPECT_EQ(table->FieldValue("Groupe").ToText(), "6");

    // The debit outside the sharing is -20 because the fixture gives internal accounts no total: 0
    // less the 20 shared out. The subtraction is not cut off at zero.
    const auto depenses = Montants(*table, "60-100");
    const std::map<std::string, const char*> attendu = {
        {"Ensemble_Mutualise_Solde", "20"},
        {"Ensemble_Mutualise_SoldeNMoins1", "80"},
        {"Ensemble_NonMutualise_Solde", "0"},
        {"Ensemble_SoldeNMoins1", "85"},
        {"Ensemble_Solde", "20"},
        {"Reel_SoldeNMoins1", "200"},
        {"AC_Hors_Ensemble_SoldeNMoins1", "115"},
        {"Ensemble_BudgetNPlus1", "40"},
        {"AC_Hors_Ensemble_BudgetNPlus1", "50"},
        {"AC_Hors_Ensemble_TotalDebit", "-20"},
    };
    for (const auto& [colonne, valeur] : attendu) {
        EXPECT_EQ(depenses.at(colonne), Money::Parse(valeur)) << colonne;
    }
    EXPECT_EQ(Montants(*table, "70-100").at("Ensemble_NonMutualise_Solde"), Money::FromUnits(70));
    EXPECT_EQ(Montants(*table, "70-100").at("Ensemble_Solde"), Money::FromUnits(70));
}

// Checks the whole grid row by row: accounts first, then what each party has repaid, then what
// each still has to repay.
TEST_F(BalancesPartage, TheSummaryShowsExpensesNegativeAndEachPartysRepayment)
{
    TObjetMutualisation mutualisation(*base_);
    Partenaires(mutualisation, 30, 45);
    // Party 0 is the support. Its 25 completes the partners' 30 and 45 to 100 %.
    mutualisation.SetPourcentage(0, 25);
    Ligne(2024, "708000", "70-100", "0", "100", false);
    Ligne(2024, "708000", "70-100", "30", "0", false);
    Ligne(2024, "606000", "60-100", "50", "0", false);
    Ligne(2024, "606000", "60-200", "120", "0", false);
    // The partners' repayments on 19-112 form a group of their own and are not counted as income,
    // so they do not lower the amount to share.
    Ligne(2024, "701900", "19-112", "0", "15", true);
    // The first partner has repaid 15. Nothing else was shared out, so the support's share is 0 -
    // 15 = -15, and the second partner, without a value in the engine, stays at zero.
    moteur_->valeurs["TotalDebit 456201"] = Money::FromUnits(15);

    auto grille = RepaymentSummary(*base_, mutualisation);
    // From here on the name means this row type and hides the fixture's method Ligne, so entries
    // have to be added above this point.
    struct Ligne {
        std::string type;
        std::string numero;
        std::string intitule;
        Money mutualise;
        Money aMutualiser;
        Money ensemble;
    };
    std::vector<Ligne> lignes;
    // Rows are kept in the order of the grid, which is part of what is tested: the accounts follow
    // the tree, so an expense can come after an income. The support's rows have no account number,
    // and ToTextOr reads that as an empty text.
    for (grille->First(); !grille->Eof(); grille->Next()) {
        lignes.push_back({grille->FieldValue("Type").ToText(), grille->FieldValue("Numero").ToTextOr(""),
                          grille->FieldValue("Intitule").ToText(),
                          grille->FieldValue("Ensemble_Mutualise_Solde").ToMoneyOr(Money()),
                          grille->FieldValue("Ensemble_NonMutualise_Solde").ToMoneyOr(Money()),
                          grille->FieldValue("Ensemble_Solde").ToMoneyOr(Money())});
    }
    // 170 of expenses less 70 of income: 100 to share, 30 and 45 to the partners, 25 to the support
    const std::vector<Ligne> attendu = {
        {"1 : Dépenses", "60-100", "Interne 60-100", Money(), Money::FromUnits(-50), Money::FromUnits(-50)},
        {"2 : Recettes", "70-100", "Interne 70-100", Money(), Money::FromUnits(70), Money::FromUnits(70)},
        {"1 : Dépenses", "60-200", "Interne 60-200", Money(), Money::FromUnits(-120), Money::FromUnits(-120)},
        {"2 : Remboursements des partenaires (hors support)", "19-112", "Interne 19-112",
         Money::FromUnits(15), Money(), Money::FromUnits(15)},
        {"3 : Détails des remboursements des partenaires", "", "SUPPORT (25,00 %)", Money::FromUnits(-15),
         Money(), Money::FromUnits(-15)},
        {"3 : Détails des remboursements des partenaires", "456201", "Paroisse du Lys (30,00 %)",
         Money::FromUnits(15), Money(), Money::FromUnits(15)},
        {"3 : Détails des remboursements des partenaires", "456202", "Paroisse de la Rose (45,00 %)", Money(),
         Money(), Money()},
        {"4 : Remboursements à faire par les partenaires", "", "SUPPORT (25,00 %)", Money(),
         Money::FromUnits(25), Money::FromUnits(25)},
        {"4 : Remboursements à faire par les partenaires", "456201", "Paroisse du Lys (30,00 %)", Money(),
         Money::FromUnits(30), Money::FromUnits(30)},
        {"4 : Remboursements à faire par les partenaires", "456202", "Paroisse de la Rose (45,00 %)", Money(),
         Money::FromUnits(45), Money::FromUnits(45)},
    };
    // The sizes must agree before the loop indexes both vectors with the same counter.
    ASSERT_EQ(lignes.size(), attendu.size());
    for (std::size_t i = 0; i < attendu.size(); ++i) {
        EXPECT_EQ(lignes[i].type, attendu[i].type) << i;
        EXPECT_EQ(lignes[i].numero, attendu[i].numero) << i;
        EXPECT_EQ(lignes[i].intitule, attendu[i].intitule) << i;
        EXPECT_EQ(lignes[i].mutualise, attendu[i].mutualise) << i;
        EXPECT_EQ(lignes[i].aMutualiser, attendu[i].aMutualiser) << i;
        EXPECT_EQ(lignes[i].ensemble, attendu[i].ensemble) << i;
    }
}

// A separate fixture, so that the report runs without the charts and totals that BalancesPartage
// adds.
class EtatPartage : public testing::Partage {};

TEST_F(EtatPartage, TheProposedStatementListsTheSharedLinesByInternalAccountWithTheirTotals)
{
    // The two lines on 60-100 must print singly and as a total of 1 234,50. The 77 is on the same
    // account but outside the sharing; if it were included, the total would be 1 311,50.
    Partagee("606000", "1000", "60-100");
    Partagee("606000", "234.50", "60-100");
    Partagee("708000", "100", "70-100");
    Partagee("606000", "77", "60-100", false);
    std::string code = TObjetMutualisation(*base_).EtatEtat();
    // Both providers are filled by the expansion of the code and lent to the report as raw
    // pointers. Declared before the report, they are destroyed after it.
    std::unique_ptr<foundation::TFileProvider> magasin;
    std::unique_ptr<foundation::TFileProvider> modeles;
    ASSERT_TRUE(session::ExpandCodeFileName(*base_, code, magasin, modeles)) << code;
    session::TReportBase rapport(*base_, false);
    ASSERT_TRUE(rapport.LoadFromFileProvider(magasin.get(), modeles.get(), false, code));
    const auto etat = rapport.Prepare(true);
    ASSERT_TRUE(etat.has_value());
    // The texts of the pages are joined with a line break after each object, so an expected text
    // cannot be matched across two neighbouring objects.
    std::string texte;
    for (const auto& page : etat->Pages) {
        for (const auto& objet : page.Objects) {
            texte += objet.Content + "\n";
        }
    }
    for (const char* attendu : {"Etat de la mutualisation", "Compte interne 60-100", "Compte interne 70-100",
                                "1 000,00", "234,50", "1 234,50", "100,00", "à mutualiser"}) {
        EXPECT_NE(texte.find(attendu), std::string::npos) << attendu << "\n" << texte;
    }
    EXPECT_EQ(texte.find("77,00"), std::string::npos) << "a line that is not shared";
}

} // namespace
} // namespace ardela::accounting
