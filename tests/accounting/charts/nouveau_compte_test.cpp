// The decisions of the new-account wizard that need no base: the route taken, the row the
// offered list starts on, and the repeated personal number.
#include "accounting/charts/nouveau_compte.h"

#include <gtest/gtest.h>

#include <map>

namespace ardela::accounting {
namespace {

TEST(NouveauCompte, TheRouteFollowsWhatTheBaseAndTheReferenceChartHold)
{
    using R = TRouteNouveauCompte;
    struct Cas {
        std::size_t base;
        std::size_t reference;
        R route;
    };
    const Cas cas[] = {
        {0, 0, R::CompteSimple},         // new everywhere, alone
        {1, 0, R::CompteSimple},         // only the account itself in the base
        {0, 3, R::SousComptesOfficiels}, // the reference has sub-accounts, the base nothing
        {1, 1, R::SousComptesOfficiels}, // the account alone in the base
        {2, 0, R::SousComptesExistants}, // the account and one sub-account
        {2, 4, R::SousComptesExistants}, // sub-accounts in the base win over the reference's
        {5, 0, R::SousComptesExistants},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(RouteNouveauCompte(c.base, c.reference), c.route) << c.base << " " << c.reference;
    }
}

TEST(NouveauCompte, TheListStartsOnTheAccountOrItsNearestListedAncestor)
{
    const std::vector<std::string> offerts = {"401", "512", "6061", "6063", "706"};
    const std::map<std::string, std::string> parents = {
        {"4010000003", "401"}, {"6060000001", "606"}, {"606", "60"}, {"60", "6"}, {"6", ""}, {"7061", "706"}};
    const auto parent = [&](const std::string& c) {
        const auto it = parents.find(c);
        return it == parents.end() ? std::string() : it->second;
    };
    struct Cas {
        std::string depart;
        std::size_t rang;
    };
    const Cas cas[] = {
        {"512", 1},        // listed
        {"4010000003", 0}, // a personal account: its official one
        {"7061", 4},       // an account of the base that the list lacks: its parent
        {"6060000001", 0}, // no ancestor listed: the first row
        {"", 0},           // nothing given
        {"89", 0},         // unknown to the chart: the first row
    };
    for (const auto& c : cas) {
        EXPECT_EQ(PositionDepart(offerts, c.depart, parent), c.rang) << c.depart;
    }
    // a chart whose parent column loops on itself still ends
    EXPECT_EQ(PositionDepart(offerts, "6064", [](const std::string& c) { return c; }), 0u);
}

TEST(NouveauCompte, TheRepeatedPersonalNumberIsTheLaterRow)
{
    struct Cas {
        std::vector<std::string> numeros;
        std::optional<std::size_t> repete;
    };
    const Cas cas[] = {
        {{}, std::nullopt},
        {{"0002"}, std::nullopt},
        {{"0002", "0004"}, std::nullopt},
        {{"0002", "0002"}, 1},
        {{"0002", "0004", "0005", "0004"}, 3},
        {{"0001", "0003", "0001", "0003"}, 2},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(NumeroPersoRepete(c.numeros), c.repete) << ::testing::PrintToString(c.numeros);
    }
}

} // namespace
} // namespace ardela::accounting
