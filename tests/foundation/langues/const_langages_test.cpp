/*
 * Checks the process-wide lists of words read and written for true and false. InitMotsBooleens
 * fills them from a system language id, and AjouteMotsBooleens then adds words to them. The first
 * word of each list is the one written and the others are only read, so the order matters in the
 * comparisons. An unknown id is also reported to the user through the interaction.
 */
#include "foundation/langues/const_langages.h"

#include "foundation/core/bool_strings.h"
#include "testing/foundation/scripted_interaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::foundation {
namespace {

using testing::ScriptedInteraction;
using Words = std::vector<std::string>;

// The lists are process-wide: each test starts from and leaves the lists of a fresh start.
class BooleanWordsTest : public ::testing::Test {
protected:
    void SetUp() override { SetBoolStrs({}, {}); }
    void TearDown() override { SetBoolStrs({}, {}); }

    ScriptedInteraction interaction_;
};

TEST_F(BooleanWordsTest, FrenchSystemWritesFrenchWordsAndReadsBoth)
{
    InitMotsBooleens(1036);
    EXPECT_EQ(TrueBoolStrs(), (Words{"vrai", "true"}));
    EXPECT_EQ(FalseBoolStrs(), (Words{"faux", "false"}));
    for (const char* text : {"Vrai", "vrai", "true", "TRUE"}) {
        EXPECT_TRUE(StrToBool(text)) << text;
    }
    EXPECT_FALSE(StrToBool("Faux"));
    EXPECT_TRUE(interaction_.asked().empty());
}

TEST_F(BooleanWordsTest, OtherKnownSystemWritesEnglishWordsSilently)
{
    for (int id : {1031, 1033, 2057, 3081}) {
        InitMotsBooleens(id);
        EXPECT_EQ(TrueBoolStrs(), (Words{"true", "vrai"})) << id;
        EXPECT_EQ(FalseBoolStrs(), (Words{"false", "faux"})) << id;
    }
    EXPECT_TRUE(interaction_.asked().empty());
}

TEST_F(BooleanWordsTest, UnknownSystemIsToldWithItsCodeInHexadecimal)
{
    InitMotsBooleens(0x0410);
    ASSERT_EQ(interaction_.asked().size(), 1u);
    // The id is written as four hexadecimal digits, so 0x0410 keeps its leading zero.
    EXPECT_EQ(interaction_.asked()[0].text, "Vous êtes sur un système d'exploitation non "
                                            "français:\rContactez l'assistance si vous rencontrez des "
                                            "difficultés. Code pays=0410");
    EXPECT_EQ(TrueBoolStrs(), (Words{"true", "vrai"}));
}

TEST_F(BooleanWordsTest, AjouteMotsBooleensAddsOnlyMissingWords)
{
    InitMotsBooleens(1036);
    AjouteMotsBooleens("Oui", "FAUX");
    // Oui goes in front and becomes the written word. FAUX is already present, as the comparison
    // ignores case, and is not added.
    EXPECT_EQ(TrueBoolStrs(), (Words{"Oui", "vrai", "true"}));
    EXPECT_EQ(FalseBoolStrs(), (Words{"faux", "false"}));
    EXPECT_TRUE(StrToBool("oui"));
}

} // namespace
} // namespace ardela::foundation
