// The donor statistics: the lists of bounds and accounts a report gives, the bands of donors'
// yearly totals, and the donors of a base's donation lines (person or household, sector).
#include "members/dons/statistique_cerfa.h"

#include "data/connection/qd_memory_table.h"
#include "members/dons/generation_cerfa.h"
#include "testing/members/base_dons.h"
#include "testing/session/role_fake.h"

#include <gtest/gtest.h>

#include <tuple>

namespace ardela::members {
namespace {

using foundation::EncodeDate;
using foundation::Money;

// Takes a dotted amount, with up to four decimals in the expected averages below.
Money Euros(const char* texte)
{
    return Money::Parse(texte);
}

// (Exercice, Tranche, MontantTotal, MontantMoyen, NbDon) of every row, in order.
using Ligne = std::tuple<std::int64_t, std::int64_t, Money, Money, std::int64_t>;
// Walks the table from its first row and leaves the cursor at the end, which is why the table
// cannot be const. Rows keep their order, so comparing the vectors also checks how the report is
// sorted.
std::vector<Ligne> Lignes(data::TQDMemoryTable& table)
{
    std::vector<Ligne> lignes;
    for (table.First(); !table.Eof(); table.Next()) {
        lignes.emplace_back(table.FieldValue("Exercice").ToInt64(), table.FieldValue("Tranche").ToInt64(),
                            table.FieldValue("MontantTotal").ToMoney(),
                            table.FieldValue("MontantMoyen").ToMoney(), table.FieldValue("NbDon").ToInt64());
    }
    return lignes;
}

TEST(StatistiqueCerfaListes, BoundsAreFrenchOrDottedAmountsRisingAndAccountsArePrefixes)
{
    EXPECT_EQ(BornesStatistiqueCerfa("100;500"), (std::vector<Money>{Euros("100"), Euros("500")}));
    // Blanks around an item, quotes and a closing separator are accepted, and a space may group
    // the thousands.
    EXPECT_EQ(BornesStatistiqueCerfa(" 99,50 ; \"1 000.25\" ;"),
              (std::vector<Money>{Euros("99.5"), Euros("1000.25")}));
    // The bytes C2 A0 are a no-break space in UTF-8. The literal is cut after them because a
    // hexadecimal escape takes in the digits that follow, so "\xA0500" would be read as one
    // oversized character.
    EXPECT_EQ(BornesStatistiqueCerfa("1\xC2\xA0"
                                     "500,00"),
              (std::vector<Money>{Euros("1500")}));
    EXPECT_EQ(ComptesStatistiqueCerfa("7"), (std::vector<std::string>{"7"}));
    // The accounts keep the order in which they were typed; they are neither sorted nor merged,
    // although 7 already covers 754 and 756.
    EXPECT_EQ(ComptesStatistiqueCerfa(" \"754\" ;756;7"), (std::vector<std::string>{"754", "756", "7"}));
    // Bounds must be above zero and strictly rising, so an equal pair is refused like a falling
    // one. A list holding nothing but blanks and separators is refused too, rather than read as
    // having no bounds.
    for (const char* refusee : {"", " ; ", "100;cent", "500;100", "0", "100;100"}) {
        EXPECT_THROW(BornesStatistiqueCerfa(refusee), EStatistiqueCerfa) << refusee;
    }
    for (const char* refusee : {"", ";", " \"\" "}) {
        EXPECT_THROW(ComptesStatistiqueCerfa(refusee), EStatistiqueCerfa) << refusee;
    }
}

TEST(StatistiqueCerfaTranches, DonorsFallInTheBandOfTheirYearlyTotal)
{
    const auto P = [](int n) { return "P" + std::to_string(n); };
    // one donor's two gifts make one total; a total of 0 is no donor
    const std::vector<DonStatistique> dons{
        {2024, P(1), "754000", Euros("60")},    {2024, P(1), "754100", Euros("40")},
        {2024, P(2), "754000", Euros("99.99")}, {2024, P(3), "754000", Euros("500")},
        {2024, P(4), "754000", Euros("30")},    {2024, P(4), "754000", Euros("-30")},
        {2024, "F9", "756000", Euros("250")},   {2024, P(5), "706000", Euros("1000")},
        {2025, P(1), "754000", Euros("10")},
    };
    // Band 1 lies below the first bound, and a total equal to a bound goes to the band above it.
    // With 100 and 500, P2's 99.99 is in band 1, P1's 100 and F9's 250 make 350 in band 2, and
    // P3's 500 is in band 3. Band 0 is the whole year: 949.99 over 4 donors averages 237.4975.
    // Rows run by band, then year, with band 0 last, and an empty band gives no row. P5 appears
    // only where the prefix 7 lets account 706 in.
    const struct Case {
        const char* quoi;
        std::vector<Money> bornes;
        std::vector<std::string> comptes;
        std::vector<Ligne> attendu;
    } cases[] = {
        {"bounds 100 and 500",
         {Euros("100"), Euros("500")},
         {"75"},
         {Ligne{2024, 1, Euros("99.99"), Euros("99.99"), 1}, Ligne{2025, 1, Euros("10"), Euros("10"), 1},
          Ligne{2024, 2, Euros("350"), Euros("175"), 2}, Ligne{2024, 3, Euros("500"), Euros("500"), 1},
          Ligne{2024, 0, Euros("949.99"), Euros("237.4975"), 4},
          Ligne{2025, 0, Euros("10"), Euros("10"), 1}}},
        {"one account",
         {Euros("1000")},
         {"754"},
         {Ligne{2024, 1, Euros("699.99"), Euros("233.33"), 3}, Ligne{2025, 1, Euros("10"), Euros("10"), 1},
          Ligne{2024, 0, Euros("699.99"), Euros("233.33"), 3}, Ligne{2025, 0, Euros("10"), Euros("10"), 1}}},
        {"accounts starting with 7",
         {Euros("1000")},
         {"7"},
         {Ligne{2024, 1, Euros("949.99"), Euros("237.4975"), 4}, Ligne{2025, 1, Euros("10"), Euros("10"), 1},
          Ligne{2024, 2, Euros("1000"), Euros("1000"), 1},
          Ligne{2024, 0, Euros("1949.99"), Euros("389.998"), 5},
          Ligne{2025, 0, Euros("10"), Euros("10"), 1}}},
        {"a wildcard in an account is a character", {Euros("1")}, {"7_"}, {}},
    };
    for (const Case& c : cases) {
        const auto table = CalculeStatistiqueCerfa(dons, c.bornes, c.comptes);
        EXPECT_EQ(Lignes(*table), c.attendu) << c.quoi;
    }
}

// The donors' base as an open base: its store, its fiscal year and its current sector.
class BaseDonateurs : public session::testing::RoleFake {
public:
    explicit BaseDonateurs(data::TSQLRestLocal& Rest) : rest_(Rest) {}
    data::TSQLRest& RestClient() const override { return rest_; }

private:
    // Held by reference, so the store must outlive this object; the test below declares its base
    // first for that reason.
    data::TSQLRestLocal& rest_;
};

TEST(StatistiqueCerfaBase, AHouseholdIsOneDonorAndAnotherSectorsDonorsAreLeftOut)
{
    testing::BaseDons base;
    const auto foyer = base.Famille("Foyer");
    const auto seul = base.Personne("Seul");
    // The flag after the household is what makes the couple count as one donor; the son belongs to
    // the same household without it and stays a donor of his own. The last argument puts Autre in
    // sector 2.
    const auto mari = base.Personne("Mari", foyer, true);
    const auto femme = base.Personne("Femme", foyer, true);
    const auto fils = base.Personne("Fils", foyer, false);
    const auto autre = base.Personne("Autre", 0, false, 2);
    for (const auto& [qui, combien] : std::vector<std::pair<data::TID, int>>{
             {seul, 50}, {mari, 60}, {femme, 70}, {fils, 20}, {autre, 500}}) {
        base.Don(qui, Money::FromUnits(combien), EncodeDate(2024, 5, 2));
    }
    // This gift lies outside the period asked for below. Its lines are generated as well, so the
    // results show that the dates leave it out.
    base.Don(seul, Money::FromUnits(1000), EncodeDate(2025, 2, 1));
    // The donation lines are what the statistic reads, so they are generated after the gifts are
    // recorded and before the first query.
    TGenerationCerfa::GenererLignesDon(base.Base(), 2024);
    TGenerationCerfa::GenererLignesDon(base.Base(), 2025);
    BaseDonateurs ouverte(base.Base());
    // The base is captured by reference, so the change of sector further down applies to later
    // calls. Until then Autre's 500 is counted: band 2 holds 130 + 500 = 630 and band 1 holds 50 +
    // 20 = 70. When the household is forced, the couple's 130 becomes 150, and 700 over 3 donors
    // averages 233.3333, kept to four decimals.
    const auto annee2024 = [&](bool foyerForce) {
        return Lignes(*StatistiqueCerfa(ouverte, "100", "754", EncodeDate(2024, 1, 1),
                                        EncodeDate(2024, 12, 31), foyerForce));
    };
    // the couple gives one household total of 130; the son his own 20
    EXPECT_EQ(annee2024(false), (std::vector<Ligne>{Ligne{2024, 1, Euros("70"), Euros("35"), 2},
                                                    Ligne{2024, 2, Euros("630"), Euros("315"), 2},
                                                    Ligne{2024, 0, Euros("700"), Euros("175"), 4}}));
    // forced on the household, the son's gift joins his parents'
    EXPECT_EQ(annee2024(true), (std::vector<Ligne>{Ligne{2024, 1, Euros("50"), Euros("50"), 1},
                                                   Ligne{2024, 2, Euros("650"), Euros("325"), 2},
                                                   Ligne{2024, 0, Euros("700"), Euros("233.3333"), 3}}));
    // Choosing sector 2 leaves Autre's 500 alone, and the empty band 1 gives no row.
    ouverte.SecteurID = 2;
    ouverte.Secteurs = {{1, "Un"}, {2, "Deux"}};
    EXPECT_EQ(annee2024(false), (std::vector<Ligne>{Ligne{2024, 2, Euros("500"), Euros("500"), 1},
                                                    Ligne{2024, 0, Euros("500"), Euros("500"), 1}}));
    // An empty account list is an error here too, not a request for every account.
    EXPECT_THROW(
        StatistiqueCerfa(ouverte, "100", "", EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), false),
        EStatistiqueCerfa);
}

} // namespace
} // namespace ardela::members
