// The balance of a small chart over the user's copies of three fiscal years, on a local base.
#include "accounting/balances/balance_v9.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::Money;

Money Euros(std::int64_t units)
{
    return Money::FromUnits(units);
}

// One user's copy of an account for one year. The default user 7 and sector 1 are those the
// balances below are asked for, so a row names them only to fall outside, or to reach the title
// that comes after them, as 754 does in 2023.
struct Mouvement {
    int annee;
    const char* numero;
    std::int64_t debit;
    std::int64_t credit;
    std::int64_t budget;
    TID utilisateur = 7;
    TID secteur = 1;
    const char* intitule = "copie";
};

class Balance : public ::testing::Test {
protected:
    Balance()
    {
        connection_ = data::TQDConnection::CreateLocal((folder_.path() / "membres.s3db").string());
        connection_->Model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("membres"));
        connection_->Connect();
    }

    data::TSQLRest& Rest() { return *connection_->RestClient(); }

    // Adds an account to the chart of 2024, the only year that gets one here. Level 3 and the
    // terminal flag are fixed whatever the number; the parent is its first two characters, so 512
    // gets 51 and 6061 gets 60.
    template <class Plan>
    void Compte(const char* numero, const char* intitule, bool credit, bool cerfa = false)
    {
        Plan row;
        row.Exercice.value = 2024;
        row.Numero = numero;
        row.Intitule = intitule;
        row.Credit = credit;
        row.CompteTerminal = true;
        row.Niveau = 3;
        row.Ordre = std::atoi(numero);
        row.ComptePere = std::string(numero).substr(0, 2);
        // The branch is chosen at compile time, as Cerfa is set only on the official plan and
        // Comptable only on the other. The official balance still shows Comptable as true in its
        // expected rows.
        if constexpr (std::is_same_v<Plan, data::TSQLPlanComptableOfficiel>) {
            row.Cerfa = cerfa;
        } else {
            row.Comptable = true;
        }
        Rest().Add(row);
    }

    template <class Copie>
    void Copies(std::initializer_list<Mouvement> mouvements)
    {
        for (const auto& m : mouvements) {
            Copie row;
            row.Exercice.value = m.annee;
            row.Numero = m.numero;
            row.Intitule = m.intitule;
            row.Utilisateur.value = m.utilisateur;
            row.Secteur.value = m.secteur;
            // the copy's side is the chart's: the income accounts here
            row.Credit = m.numero[0] == '7';
            // Credit comes first here, the reverse of the order in Mouvement. Both are Money, so a
            // swap would compile and turn the balances round.
            row.InitChampComptable(Euros(m.credit), Euros(m.debit));
            row.Budget = Euros(m.budget);
            Rest().Add(row);
        }
    }

    // The cells of the rows under the named columns, as text.
    static std::vector<std::vector<std::string>> Lignes(data::TQDMemoryTable& table,
                                                        const std::vector<const char*>& colonnes)
    {
        // Columns are fetched by name, so the expected rows do not depend on their position in the
        // table. The loop moves the table's own cursor and leaves it at the end.
        std::vector<std::vector<std::string>> lignes;
        for (table.First(); !table.Eof(); table.Next()) {
            auto& ligne = lignes.emplace_back();
            for (const char* colonne : colonnes) {
                ligne.push_back(table.Cell(table.FieldIndex(colonne)).ToTextOr("-"));
            }
        }
        return lignes;
    }

    // Declared before the connection so that it is destroyed after it.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TQDConnection> connection_;
};

// The chart of 2024 decides the rows, and the copies of 2023 and 2025 only fill columns: 754 has
// no copy in 2024 and still appears, under its chart title rather than "Dons N-1", while 999 has a
// movement and no row.
TEST_F(Balance, TheOfficialBalancePutsYearsNMinus1AndNPlus1BesideYearNForTheChartOfYearN)
{
    Compte<data::TSQLPlanComptableOfficiel>("512", "Banque", false);
    Compte<data::TSQLPlanComptableOfficiel>("606", "Achats", false);
    Compte<data::TSQLPlanComptableOfficiel>("706", "Prestations", true, true);
    Compte<data::TSQLPlanComptableOfficiel>("708", "Produits annexes", true);
    Compte<data::TSQLPlanComptableOfficiel>("754", "Dons", true, true);
    Copies<data::TSQLPlanComptableOfficielUser>({
        {2024, "512", 1000, 400, 0},
        {2024, "606", 150, 50, 400},
        {2024, "706", 0, 300, 200},
        // a budget without movement
        {2024, "708", 0, 0, 500},
        // nothing at all: left out
        {2024, "401", 0, 0, 0},
        // not in the chart of year N
        {2024, "999", 5, 0, 0},
        // another user, another sector
        {2024, "512", 1, 0, 0, 8},
        {2024, "606", 1, 0, 0, 7, 2},
        {2023, "512", 800, 200, 0},
        {2023, "754", 0, 90, 100, 7, 1, "Dons N-1"},
        {2025, "606", 0, 0, 450},
        {2025, "706", 0, 0, 0},
    });

    // Year, user and sector follow the plan name. The copies of user 8 and of sector 2 must not be
    // added in: 512 keeps a debit of 1000, not 1001, and 606 keeps 150, not 151.
    const auto table = BalanceV9Bis(*connection_, kPlanComptableOfficiel, 2024, 7, 1, nullptr, true);
    const std::vector<const char*> colonnes = {"Numero",
                                               "Intitule",
                                               "SoldeCourant",
                                               "SoldeDebit",
                                               "SoldeCredit",
                                               "TotalDebit",
                                               "TotalCredit",
                                               "Budget",
                                               "PourcentageRealise",
                                               "SoldeAnterieurnMoins1",
                                               "TotalDebitnMoins1",
                                               "TotalCreditnMoins1",
                                               "BudgetnMoins1",
                                               "PourcentageRealisenMoins1",
                                               "BudgetnPlus1",
                                               "Credit",
                                               "Cerfa",
                                               "Ordre",
                                               "ComptePere",
                                               "Comptable"};
    // A percentage is the balance over the budget of the same year: 606 has 150 - 50 = 100 on 400,
    // so 25; 706 has 300 on 200, so 150; 754 has 90 on 100 in 2023, so 90. With a budget of zero,
    // as for 512, the result is 0. A year without a copy gives 0 in its columns, not an empty
    // cell.
    const std::vector<std::vector<std::string>> attendu = {
        {"512", "Banque", "600", "600", "0", "1000",  "400",   "0",   "0",  "600",
         "800", "200",    "0",   "0",   "0", "false", "false", "512", "51", "true"},
        {"606", "Achats", "100", "100", "0",   "150",   "50",    "400", "25", "0",
         "0",   "0",      "0",   "0",   "450", "false", "false", "606", "60", "true"},
        {"706", "Prestations", "300", "0", "300", "0",    "300",  "200", "150", "0",
         "0",   "0",           "0",   "0", "0",   "true", "true", "706", "70",  "true"},
        {"708",   "Produits annexes",
         "0",     "0",
         "0",     "0",
         "0",     "500",
         "0",     "0",
         "0",     "0",
         "0",     "0",
         "0",     "true",
         "false", "708",
         "70",    "true"},
        {"754", "Dons", "0",   "0",  "0", "0",    "0",    "0",   "0",  "90",
         "0",   "90",   "100", "90", "0", "true", "true", "754", "75", "true"},
    };
    EXPECT_EQ(Lignes(*table, colonnes), attendu);
    // Twenty of the 25 columns are compared above; the count also covers the others.
    EXPECT_EQ(table->FieldCount(), 25);
}

// The internal plan lacks Cerfa and CerfaRegulier, hence 25 - 2 = 23 columns. Text, flag and
// number columns are read together, so values shifted by the missing two would show up, such as a
// flag under Ordre.
TEST_F(Balance, TheInternalBalanceHasNoTaxReceiptColumnsAndItsColumnsStillLineUp)
{
    Compte<data::TSQLPlanComptableInterne>("6061", "Fournitures", false);
    Copies<data::TSQLPlanComptableInterneUser>({{2024, "6061", 80, 0, 100}, {2023, "6061", 40, 0, 0}});
    const auto table = BalanceV9Bis(*connection_, kPlanComptableInterne, 2024, 7, 1, nullptr, true);
    EXPECT_EQ(table->FieldCount(), 23);
    EXPECT_LT(table->FindField("Cerfa"), 0);
    EXPECT_LT(table->FindField("CerfaRegulier"), 0);
    EXPECT_EQ(Lignes(*table, {"Numero", "SoldeCourant", "PourcentageRealise", "SoldeAnterieurnMoins1",
                              "Credit", "CompteTerminal", "Ordre", "Niveau", "ComptePere", "Comptable"}),
              (std::vector<std::vector<std::string>>{
                  {"6061", "80", "80", "40", "false", "true", "6061", "3", "60", "true"}}));
}

// The base holds no account and no copy, so only the column definitions are tested: the labels
// take 2024 for year N, 2023 for nMoins1 and 2025 for nPlus1.
TEST_F(Balance, TheColumnsCarryTheYearsInTheirLabelsAndAnEmptyTableHasThemToo)
{
    const auto table = BalanceV9Bis(*connection_, kPlanComptableOfficiel, 2024, 7, 1, nullptr, false);
    EXPECT_TRUE(table->IsEmpty());
    const struct {
        const char* colonne;
        const char* libelle;
    } cases[] = {
        {"Numero", "N° Compte"},
        {"SoldeCourant", "Solde 2024"},
        {"SoldeCreditnMoins1", "Solde créditeur 2023"},
        {"PourcentageRealisenMoins1", "% réalisé 2023"},
        {"BudgetnPlus1", "Budget 2025"},
        {"CerfaRegulier", "Compte donnant lieu à reçu fiscal dans le cadre d'une activité réguliére ?"},
        {"Comptable", "Origine comptable ?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table->FieldMarks(c.colonne).DisplayLabel, c.libelle);
    }
    // The plan name is not free text: a string with a second statement in it must end in EBalance,
    // not in a table.
    EXPECT_THROW(BalanceV9Bis(*connection_, "Ecriture; DROP TABLE Ecriture", 2024, 7, 1, nullptr, true),
                 EBalance);
}

} // namespace
} // namespace ardela::accounting
