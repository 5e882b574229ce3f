/*
 * Checks the conversions between booleans and text, which rest on two word lists shared by the
 * whole process. Reading accepts a word of either list or a number, and writing uses the first
 * word of a list or the numbers -1 and 0.
 */
#include "foundation/core/bool_strings.h"

#include "foundation/errors/error.h"
#include "testing/foundation/process_state.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

// The lists are process-wide: each test leaves those of a fresh start.
class BoolStrings : public ::testing::Test {
protected:
    void TearDown() override { testing::ResetProcessState(); }
};

TEST_F(BoolStrings, DefaultListsAreTrueAndFalse)
{
    EXPECT_EQ(TrueBoolStrs(), std::vector<std::string>{"true"});
    EXPECT_EQ(FalseBoolStrs(), std::vector<std::string>{"false"});
    EXPECT_EQ(BoolToStr(true, true), "true");
    EXPECT_EQ(BoolToStr(false), "0");
    EXPECT_EQ(BoolToStr(true), "-1");
}

TEST_F(BoolStrings, ReadsTextsOfTheListsWithoutRegardToCaseAndNumbers)
{
    // Insertion keeps the older words: "TRUE" still reads as true below, while BoolToStr now
    // writes "vrai" because it stands first.
    InsertTrueBoolStrAtFront("vrai");
    InsertFalseBoolStrAtFront("faux");
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    // A number is true when it is not zero, with a comma or a point as separator. Spaces are not
    // trimmed, so " vrai" gives no value.
    const Case cases[] = {
        {"Vrai", true},   {"vrai", true},        {"TRUE", true},     {"faux", false},
        {"False", false}, {"0", false},          {"-1", true},       {"2,5", true},
        {"0.0", false},   {"oui", std::nullopt}, {"", std::nullopt}, {" vrai", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TryStrToBool(c.text), c.value);
    }
    EXPECT_EQ(BoolToStr(true, true), "vrai");
    EXPECT_EQ(BoolToStr(false, true), "faux");
    EXPECT_TRUE(IsTrueBoolStr("VRAI"));
    EXPECT_FALSE(IsFalseBoolStr("vrai"));
    try {
        StrToBool("oui");
        // Reached only if nothing was thrown, so a silent success fails the test.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'oui' n'est pas une valeur booléenne correcte");
    }
}

TEST_F(BoolStrings, EmptyListsStandForTheDefaultWords)
{
    SetBoolStrs({}, {});
    EXPECT_EQ(TryStrToBool("True"), true);
    EXPECT_EQ(BoolToStr(false, true), "false");
}

} // namespace
} // namespace ardela::foundation
