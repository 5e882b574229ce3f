// The analytic grid and trees over a small base whose codes and account numbers hold quotes and
// LIKE wildcards: each node's filter must select exactly its own ledger lines.
#include "accounting/balances/tree_analytique.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using foundation::Money;

// Turns a table alias into a column qualifier: "e" gives "e." and an empty alias gives an empty
// string, so one clause serves queries with and without an alias.
std::string Colonne(const std::string& prefix)
{
    return prefix.empty() ? std::string() : prefix + ".";
}

// Builds a chart of three codes and two accounts with five ledger lines, then compares the nodes
// of the grid and the trees with the line numbers their filters return. The line numbers "1" to
// "5" are what the expectations quote, so changing a line here changes the expected texts below.
class ArbreAnalytique : public ::testing::Test {
protected:
    ArbreAnalytique()
    {
        connection_ = data::TQDConnection::CreateLocal((folder_.path() / "membres.s3db").string());
        connection_->Model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("membres"));
        connection_->Connect();
        contexte_.AnneeExercice = 2024;
        // The same year clause serves the three filters of the context; for the alias "e" it
        // yields "(e.Exercice=2024)".
        const auto exercice = [](const std::string& prefix) {
            return "(" + Colonne(prefix) + "Exercice=2024)";
        };
        contexte_.WhereAnalytique = exercice;
        contexte_.WhereOfficiel = exercice;
        contexte_.FiltreGeneration = exercice;

        // As a LIKE pattern A% would also match AB, and the quote of L'atelier would end an SQL
        // literal, so a filter that pastes or matches loosely returns wrong lines or fails.
        for (const auto& [numero, intitule] :
             {std::pair{"L'atelier", "Atelier"}, std::pair{"A%", "Pourcent"}, std::pair{"AB", "Ab"}}) {
            data::TSQLPlanAnalytique1User code;
            code.Exercice.value = 2024;
            code.Numero = numero;
            code.Intitule = intitule;
            Rest().Add(code);
        }
        for (const auto& [numero, intitule, credit] :
             {std::tuple{"706'1", "Ventes", true}, std::tuple{"606", "Achats", false}}) {
            data::TSQLPlanComptableOfficielUser compte;
            compte.Exercice.value = 2024;
            compte.Numero = numero;
            compte.Intitule = intitule;
            compte.Credit = credit;
            Rest().Add(compte);
        }
        Ligne("1", "L'atelier", "706'1", 0, 100);
        Ligne("2", "L'atelier", "606", 30, 0);
        Ligne("3", "A%", "606", 20, 0);
        Ligne("4", "AB", "606", 7, 0);
        Ligne("5", "AB", "512", 7, 0);
    }

    data::TSQLRest& Rest() { return *connection_->RestClient(); }

    void Ligne(const char* numero, const char* code, const char* compte, std::int64_t debit,
               std::int64_t credit)
    {
        data::TSQLEcriture ligne;
        ligne.Numero = numero;
        ligne.Exercice.value = 2024;
        ligne.CodeAnalytique1 = code;
        ligne.Compte = compte;
        ligne.MontantDebit = Money::FromUnits(debit);
        ligne.MontantCredit = Money::FromUnits(credit);
        Rest().Add(ligne);
    }

    // The ledger lines a node's filter selects.
    std::string Lignes(const TElementPlan& element)
    {
        // The node's filter runs as written inside a real query, and the sort makes the joined
        // text predictable, such as "1 2" for L'atelier.
        const auto values = Rest().OneFieldValues("SELECT Numero FROM Ecriture WHERE " +
                                                  element.FiltreEcriture() + " ORDER BY Numero");
        std::string texte;
        // A query that gives no result counts as no lines, so the text stays empty and the
        // comparison with the expected numbers fails.
        for (const auto& value : values.value_or(std::vector<foundation::Value>{})) {
            texte += (texte.empty() ? "" : " ") + value.ToText();
        }
        return texte;
    }

    // A tree node reduced to what the test compares: its label, its ledger lines, and the same
    // pair for its children. The defaulted equality compares the children in order too.
    struct Noeud {
        std::string texte;
        std::string lignes;
        std::vector<std::pair<std::string, std::string>> enfants;
        bool operator==(const Noeud&) const = default;
    };

    // Runs one query per node, at both levels, to turn a loaded tree into comparable values.
    std::vector<Noeud> Vue(const std::vector<TNoeudAnalytique>& arbre)
    {
        std::vector<Noeud> vue;
        for (const auto& haut : arbre) {
            auto& noeud = vue.emplace_back(Noeud{haut.Texte, Lignes(haut.Element), {}});
            for (const auto& enfant : haut.Enfants) {
                noeud.enfants.emplace_back(enfant.Texte, Lignes(enfant.Element));
            }
        }
        return vue;
    }

    // Declared before the connection so that it is destroyed after it: the base file is closed
    // before its folder goes.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TQDConnection> connection_;
    TContexteAnalytique contexte_;
};

// The two views hold the same four pairs of code and account with the levels swapped. Under
// taaCompta, 606 selects "2 3 4", the union of its three children; under taaNormal, A% selects 3
// alone although AB also starts with A.
TEST_F(ArbreAnalytique, CodesAndAccountsWithQuotesOrWildcardsStayValuesInEveryView)
{
    const struct {
        TTreeAnalytiqueAffichage vue;
        std::vector<Noeud> attendu;
    } cases[] = {
        {TTreeAnalytiqueAffichage::taaNormal,
         {{"A% Pourcent", "3", {{"606 Achats", "3"}}},
          {"AB Ab", "4", {{"606 Achats", "4"}}},
          {"L'atelier Atelier", "1 2", {{"606 Achats", "2"}, {"706'1 Ventes", "1"}}}}},
        {TTreeAnalytiqueAffichage::taaCompta,
         {{"606 Achats", "2 3 4", {{"A% Pourcent", "3"}, {"AB Ab", "4"}, {"L'atelier Atelier", "2"}}},
          {"706'1 Ventes", "1", {{"L'atelier Atelier", "1"}}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Vue(ChargeArbreAnalytique(*connection_, 0, c.vue, contexte_, nullptr)), c.attendu)
            << static_cast<int>(c.vue);
    }
}

// The nodes come sorted by number, which the fixed indexes rely on: A%, AB, L'atelier at the top,
// and 606 before 706'1 below.
TEST_F(ArbreAnalytique, NodesCarryTheirTotalsAndAPathFindsThem)
{
    const auto arbre =
        ChargeArbreAnalytique(*connection_, 0, TTreeAnalytiqueAffichage::taaNormal, contexte_, nullptr);
    ASSERT_EQ(arbre.size(), 3U);
    const auto& ventes = arbre[2].Enfants.at(1).Element;
    EXPECT_EQ(ventes.Numero(), "706'1");
    EXPECT_EQ(ventes.TotalCredit(), Money::FromUnits(100));
    // The balance follows the side of the account: 100 credit less 0 debit here, and 30 debit less
    // 0 credit for 606 below, both positive.
    EXPECT_EQ(ventes.SoldeCourant(), Money::FromUnits(100)) << "a credit account";
    EXPECT_EQ(arbre[2].Enfants.at(0).Element.SoldeCourant(), Money::FromUnits(30));

    // A path is the start of a code, a backslash, then the start of an account. "A\" fits both A%
    // and AB and gives the first, index 0; nothing after the backslash means the top node without
    // a child.
    const struct {
        const char* path;
        std::optional<std::size_t> haut;
        std::optional<std::size_t> enfant;
    } chemins[] = {
        {"L'\\", 2, std::nullopt},
        {"L'\\706", 2, 1},
        {"A\\", 0, std::nullopt},
        {"AB\\606", 1, 0},
        {"Z\\", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : chemins) {
        const auto trouve = TrouvePathSelect(arbre, c.path);
        // This one is an assertion because the expected index is dereferenced just below.
        ASSERT_EQ(trouve.has_value(), c.haut.has_value()) << c.path;
        if (trouve) {
            EXPECT_EQ(trouve->Haut, *c.haut) << c.path;
            EXPECT_EQ(trouve->Enfant, c.enfant) << c.path;
        }
    }
    // The path written back holds the full numbers, and a top node alone keeps its trailing
    // backslash, the form the search above accepts.
    EXPECT_EQ(PathSelect(arbre, {2, 1}), "L'atelier\\706'1");
    EXPECT_EQ(PathSelect(arbre, {0, std::nullopt}), "A%\\");
}

TEST_F(ArbreAnalytique, TheGridListsTheChartAndItsRowsFilterTheirCode)
{
    const auto grille = ChargeGrilleAnalytique(*connection_, 0, contexte_);
    std::vector<std::pair<std::string, std::string>> lignes;
    for (grille->First(); !grille->Eof(); grille->Next()) {
        // The element is built from the grid's current row, so it must be read before the cursor
        // moves on.
        const auto element = ElementGrille(*grille, 0, contexte_);
        EXPECT_TRUE(element.IsNodeAnaGene());
        lignes.emplace_back(element.Numero(), Lignes(element));
    }
    // Sorting here keeps the test independent of the order of the grid's rows.
    std::sort(lignes.begin(), lignes.end());
    EXPECT_EQ(lignes, (std::vector<std::pair<std::string, std::string>>{
                          {"A%", "3"}, {"AB", "4"}, {"L'atelier", "1 2"}}));
    // Index 0 reads the first analytic code, the one the fixture fills; index 3 is out of range
    // and must raise an error rather than give an empty grid.
    EXPECT_THROW(ChargeGrilleAnalytique(*connection_, 3, contexte_), foundation::Error);
}

} // namespace
} // namespace ardela::accounting
