/*
 * Checks how the level and order of each account are computed from its number and its parent's
 * number. Each test stores a small chart with false positions, runs the computation on one year,
 * and reads the positions back sorted by number. The false value 99 shows whether a row was
 * written at all, which is how the refusals and the year filter are verified.
 */
#include "accounting/charts/plan_tree.h"

#include "data/model/model_ardela.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ardela::accounting {
namespace {

using data::TSQLPlanComptableOfficiel;

class PlanTree : public ::testing::Test {
protected:
    PlanTree() : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
    }

    // Rows in the order given, so that ID order is not the tree order.
    void Plan(const std::vector<std::pair<std::string, std::string>>& comptes, data::TID exercice = 2024)
    {
        for (const auto& [numero, pere] : comptes) {
            TSQLPlanComptableOfficiel compte;
            compte.Numero = numero;
            compte.ComptePere = pere;
            compte.Exercice.value = exercice;
            // 99 is a marker that no small chart here can reach, so a row still holding it was not
            // touched.
            compte.Niveau = 99;
            compte.Ordre = 99;
            rest_.Add(compte);
        }
    }

    struct Place {
        std::string numero;
        std::int32_t niveau;
        std::int32_t ordre;
        // The defaulted comparison is what lets EXPECT_EQ compare whole vectors of places.
        bool operator==(const Place&) const = default;
    };

    std::vector<Place> Places(data::TID exercice = 2024)
    {
        std::vector<Place> places;
        // Sorted by Numero and not by Ordre, so a wrong order shows up as a wrong value instead of
        // being hidden by the sort.
        for (const auto& row :
             rest_.RetrieveList(TSQLPlanComptableOfficiel::StaticClass(), "(Exercice = ?) ORDER BY Numero",
                                {foundation::Value(exercice)})) {
            const auto& compte = dynamic_cast<const TSQLPlanComptableOfficiel&>(*row);
            places.push_back({compte.Numero, compte.Niveau, compte.Ordre});
        }
        return places;
    }

    void Execute(data::TID exercice = 2024)
    {
        TPlanTree::Execute(rest_, TSQLPlanComptableOfficiel::StaticClass(), "(Exercice = ?)",
                           {foundation::Value(exercice)});
    }

    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
};

// The walk numbers a parent, then its whole subtree, before the next sibling: 606 takes 4, its
// child 6061 takes 5, and only then does 61 take 6. Niveau is the depth, with 1 for an account
// whose parent is empty.
TEST_F(PlanTree, OrderIsThePreOrderWalkWithSiblingsInByteOrder)
{
    // Siblings stored out of order; "6A" sorts after "60" and "606" before "61" byte-wise.
    Plan({{"6061", "606"},
          {"61", "6"},
          {"606", "60"},
          {"7", ""},
          {"601", "60"},
          {"60", "6"},
          {"6", ""},
          {"6A", "6"}});
    // If the year filter were lost, 5 would count as a root and its two 99 would be replaced.
    Plan({{"5", ""}}, 2025);
    Execute();
    const std::vector<Place> attendu{{"6", 1, 1},    {"60", 2, 2}, {"601", 3, 3}, {"606", 3, 4},
                                     {"6061", 4, 5}, {"61", 2, 6}, {"6A", 2, 7},  {"7", 1, 8}};
    EXPECT_EQ(Places(), attendu);
    // Rows outside the where-clause are left alone.
    EXPECT_EQ(Places(2025), (std::vector<Place>{{"5", 99, 99}}));
}

// Every case keeps the valid root 6, so the walk does start. The faulty accounts are those it
// cannot reach from there: 60 and 61 name each other, so neither hangs from 6.
TEST_F(PlanTree, AMissingParentOrACycleIsRefusedBeforeAnythingIsWritten)
{
    const struct {
        const char* cas;
        std::vector<std::pair<std::string, std::string>> comptes;
    } cases[] = {
        {"parent 60 missing", {{"6", ""}, {"606", "60"}}},
        {"cycle beside a root", {{"6", ""}, {"60", "61"}, {"61", "60"}}},
        {"own parent", {{"6", ""}, {"60", "60"}}},
    };
    for (const auto& c : cases) {
        // The store lasts for the whole test, so the accounts of the previous case must go before
        // the next chart is added.
        rest_.Execute("DELETE FROM PlanComptableOfficiel");
        Plan(c.comptes);
        try {
            Execute();
            ADD_FAILURE() << c.cas << ": no error";
        } catch (const EPlanTree& e) {
            EXPECT_STREQ(e.what(), "Compte père manquant dans le plan") << c.cas;
        }
        // Root 6 is checked too: it could have been placed, yet it must keep 99, which proves that
        // the check covers the chart before the first write.
        for (const auto& place : Places()) {
            EXPECT_EQ(place.niveau, 99) << c.cas << " " << place.numero;
            EXPECT_EQ(place.ordre, 99) << c.cas << " " << place.numero;
        }
    }
}

// Unlike a missing parent beside a root, a chart with no root at all raises no error. Account 60
// names an absent parent 6, and the call returns leaving it as it was.
TEST_F(PlanTree, AChartWithoutRootWritesNothing)
{
    Plan({{"60", "6"}});
    Execute();
    EXPECT_EQ(Places(), (std::vector<Place>{{"60", 99, 99}}));
}

} // namespace
} // namespace ardela::accounting
