/*
 * Checks four account lengths against a table of base types, printing the base type when one
 * differs.
 */
#include "foundation/core/ardela_consts.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

struct AccountLengths {
    int typeBase;
    int officiel;
    int personnel;
    int analytique;
    int complet;
};

TEST(AccountLengths, ByBaseType)
{
    // In each row the official and personal lengths add up to the complete one: 7 + 3 or 6 + 4
    // gives 10.
    const AccountLengths cases[] = {{20, 7, 3, 4, 10}, {1, 6, 4, 4, 10}, {0, 6, 4, 4, 10}, {21, 6, 4, 4, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(TailleCompteOfficiel(c.typeBase), c.officiel) << c.typeBase;
        EXPECT_EQ(TailleComptePersonnel(c.typeBase), c.personnel) << c.typeBase;
        EXPECT_EQ(TailleCompteAnalytique(c.typeBase), c.analytique) << c.typeBase;
        EXPECT_EQ(TailleCompteComplet(c.typeBase), c.complet) << c.typeBase;
    }
}

} // namespace
} // namespace ardela::foundation
