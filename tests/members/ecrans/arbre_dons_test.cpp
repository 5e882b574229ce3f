// The donation history tree: the year totals and their ratios, the nodes that open an entry,
// the receipt mark, the form and nature, and the family's variant.
#include "members/ecrans/arbre_dons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::members {
namespace {

using foundation::EncodeDate;
using foundation::Money;

// A receipt number of 0 stands for a donation without a receipt, and ligne is the number of the
// entry a node may open. Exercice keeps its default here; the family group test sets it because
// its order depends on it.
LigneDon Don(int annee, int mois, int jour, std::int64_t euros, data::TID ligne, std::int64_t cerfa = 0)
{
    return LigneDon{.DateOperation = EncodeDate(annee, mois, jour),
                    .Montant = Money::FromUnits(euros),
                    .Libelle = "Don",
                    .Compte = "7541",
                    .FormeDon = 3,
                    .NatureDon = 1,
                    .NumCerfa = cerfa,
                    .NumeroLigneSaisie = ligne};
}

// The part is the percentage of the current year already generated. The lists pair each text with
// its code, so the form 3 and nature 1 that Don sets can both be found.
ReglesArbreDons Regles(int annee, int part)
{
    return ReglesArbreDons{.AnneeExercice = annee,
                           .PourcentageGeneration = part,
                           .Formes = {{"Acte authentique", 1}, {"Déclaration de don manuel", 3}},
                           .Natures = {{"Numéraire", 1}},
                           .Famille = false};
}

// Reads the top level alone, so for a family's tree it returns the names of the roots, and the
// years only when given a root's children.
std::vector<std::string> Annees(const std::vector<NoeudDon>& arbre)
{
    std::vector<std::string> textes;
    for (const auto& n : arbre) {
        textes.push_back(n.Texte);
    }
    return textes;
}

TEST(ArbreDons, YearNodesCarryTheirTotalAndTheirRatiosToTheYearBefore)
{
    struct Cas {
        const char* nom;
        std::vector<LigneDon> lignes;
        ReglesArbreDons regles;
        std::vector<std::string> annees;
    };
    // With 1,000 in 2025 and 600 in 2026 at 50 %, the first ratio is 600 / (1,000 x 50 %) = 120 %
    // and the second is 600 / 1,000 = 60 %. A zero share generated drops both ratios, even the
    // second, which does not need it; a zero year before does the same instead of dividing by
    // zero. The first year has nothing to be compared with and shows its total alone.
    const std::vector<Cas> cas{
        {"no donation", {}, Regles(2026, 50), {}},
        // the current year projected against the previous one at the share generated
        {"current year at half the exercise",
         {Don(2025, 3, 1, 400, 1), Don(2025, 9, 1, 600, 2), Don(2026, 2, 1, 600, 3)},
         Regles(2026, 50),
         {"2025 (1 000,00 €)", "2026 (600,00 € | 120 % | 60 %)"}},
        {"an earlier year has the ratio only",
         {Don(2024, 1, 1, 1000, 1), Don(2025, 1, 1, 1500, 2)},
         Regles(2026, 50),
         {"2024 (1 000,00 €)", "2025 (1 500,00 € | 150 %)"}},
        {"no percentage after a year of zero",
         {Don(2024, 1, 1, 0, 1), Don(2025, 1, 1, 100, 2)},
         Regles(2026, 50),
         {"2024 (0,00 €)", "2025 (100,00 €)"}},
        {"no percentage when the generation covered nothing",
         {Don(2025, 1, 1, 1000, 1), Don(2026, 1, 1, 600, 2)},
         Regles(2026, 0),
         {"2025 (1 000,00 €)", "2026 (600,00 €)"}},
        // whole percent, half away from zero: 2/3 is 67 %
        {"ratios are rounded to whole percent",
         {Don(2025, 1, 1, 300, 1), Don(2026, 1, 1, 200, 2)},
         Regles(2026, 100),
         {"2025 (300,00 €)", "2026 (200,00 € | 67 % | 67 %)"}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Annees(ArbreDons(c.lignes, c.regles)), c.annees) << c.nom;
    }
}

TEST(ArbreDons, OnlyTheDonationsOfTheCurrentYearOpenTheirEntry)
{
    // The 2025 donation has receipt 7 and entry 11; the 2026 one has entry 12 and no receipt. The
    // year comes from AnneeExercice in the rules, not from the clock, so the result does not
    // change with the date of the run.
    const auto arbre = ArbreDons({Don(2025, 5, 4, 50, 11, 7), Don(2026, 1, 15, 20, 12)}, Regles(2026, 50));
    ASSERT_EQ(arbre.size(), 2u);
    // A year node carries a special number, which keeps it apart from a donation of an earlier
    // year, whose number is empty.
    EXPECT_EQ(arbre[0].Numero, NoeudDon::kAnnee);
    const auto& ancien = arbre[0].Enfants.at(0);
    EXPECT_EQ(ancien.Texte, "04/05/2025 (50,00 €) - cerfa émis");
    EXPECT_FALSE(ancien.Numero.has_value()) << "an earlier year opens nothing";
    ASSERT_EQ(ancien.Enfants.size(), 2u) << "label and account only";
    EXPECT_EQ(ancien.Enfants[1].Texte, "Sur le compte 7541");
    const auto& courant = arbre[1].Enfants.at(0);
    EXPECT_EQ(courant.Texte, "15/01/2026 (20,00 €)");
    EXPECT_EQ(courant.Numero, 12);
    // The current year adds a third child for the form and nature, and it carries the entry number
    // of its donation, so opening it leads to the same entry.
    ASSERT_EQ(courant.Enfants.size(), 3u);
    EXPECT_EQ(courant.Enfants[2].Texte, "Déclaration de don manuel - Numéraire");
    EXPECT_EQ(courant.Enfants[2].Numero, 12);
}

TEST(ArbreDons, TheFamilysTreeHasNoMarkNoNumberAndTheFormOnEveryYear)
{
    auto regles = Regles(2026, 50);
    regles.Famille = true;
    auto don = Don(2025, 5, 4, 50, 11, 7);
    // Form 9 is in neither pair of the rules. The text falls back for the form alone, and the
    // nature is still found.
    don.FormeDon = 9;
    const auto arbre = ArbreDons({don, Don(2026, 1, 15, 20, 12)}, regles);
    ASSERT_EQ(arbre.size(), 2u);
    const auto& ancien = arbre[0].Enfants.at(0);
    // The donation has receipt 7, yet no mark follows the amount in the family's variant.
    EXPECT_EQ(ancien.Texte, "04/05/2025 (50,00 €)");
    ASSERT_EQ(ancien.Enfants.size(), 3u);
    EXPECT_EQ(ancien.Enfants[2].Texte, "Erreur - Numéraire") << "a form outside its series";
    EXPECT_FALSE(arbre[1].Enfants.at(0).Numero.has_value());
}

TEST(ArbreDons, TheFamilysReceiptGroupHasOneRootAndTheOthersOneEach)
{
    // Famille stays false here: the missing marks and numbers checked at the end come from
    // ArbreDonsFamille itself, not from the rules passed in.
    const auto regles = Regles(2026, 50);
    // Each line gets entry 1 and receipt 5, so there is a mark and a number to leave out.
    const auto don = [](int annee, int mois, std::int64_t euros, std::int64_t exercice) {
        auto l = Don(annee, mois, 1, euros, 1, 5);
        l.Exercice = exercice;
        return l;
    };
    struct Cas {
        const char* nom;
        std::vector<DonateurFamille> personnes;
        std::vector<std::string> racines;
    };
    // The flag says whether a person's receipts are the family's. Jean's gifts go to the family
    // root, Paul has a root of his own placed first, and Anne, who gave nothing, adds none. Paul
    // has no title, and no blank is left in its place.
    const std::vector<Cas> cas{
        {"nobody gave", {{"M.", "Jean", "Dupont", true, {}}}, {}},
        {"all the persons' receipts are the family's",
         {{"M.", "Jean", "Dupont", true, {don(2025, 1, 100, 1)}},
          {"Mme", "Anne", "Dupont", true, {don(2025, 2, 50, 1)}}},
         {"Famille Dupont"}},
        {"a person with receipts of their own comes first, named with what is filled",
         {{"M.", "Jean", "Dupont", true, {don(2025, 1, 100, 1)}},
          {"", "Paul", "Dupont", false, {don(2026, 1, 30, 2)}},
          {"Mme", "Anne", "Dupont", false, {}}},
         {"Paul Dupont", "Famille Dupont"}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(Annees(ArbreDonsFamille("Famille Dupont", c.personnes, regles)), c.racines) << c.nom;
    }
    // the group's donations together, by exercise then date, with the family's marks
    const auto arbre =
        ArbreDonsFamille("Famille Dupont",
                         {{"M.", "Jean", "Dupont", true, {don(2025, 6, 100, 1), don(2026, 3, 20, 2)}},
                          {"Mme", "Anne", "Dupont", true, {don(2025, 2, 50, 1)}}},
                         regles);
    ASSERT_EQ(arbre.size(), 1u);
    // The root is neither a year nor an entry, so unlike a year node it has no number at all.
    EXPECT_FALSE(arbre[0].Numero.has_value());
    // Both persons' gifts are summed: 100 + 50 = 150 for 2025. For 2026, 20 / (150 x 50 %) rounds
    // to 27 % and 20 / 150 to 13 %.
    EXPECT_EQ(Annees(arbre[0].Enfants),
              (std::vector<std::string>{"2025 (150,00 €)", "2026 (20,00 € | 27 % | 13 %)"}));
    ASSERT_EQ(arbre[0].Enfants[0].Enfants.size(), 2u);
    // Anne's gift of February comes before Jean's of June, although Jean is listed first: the
    // group is sorted by date, not by person.
    EXPECT_EQ(arbre[0].Enfants[0].Enfants[0].Texte, "01/02/2025 (50,00 €)") << "no receipt mark";
    EXPECT_FALSE(arbre[0].Enfants[1].Enfants[0].Numero.has_value()) << "no entry opens from the family";
}

} // namespace
} // namespace ardela::members
