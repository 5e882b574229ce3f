/*
 * Checks upper-casing and comparison of UTF-8 text. Majuscule and SameText touch ASCII letters
 * only, while MajusculeSansAccent reduces the text to plain ASCII capitals.
 */
#include "foundation/text/text_case.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::foundation {
namespace {

TEST(Majuscule, OnlyAsciiLettersWithoutConversion)
{
    EXPECT_EQ(Majuscule("Élève été n°3"), "ÉLèVE éTé N°3");
}

struct AsciiCase {
    std::string text;
    std::string upper;
};

TEST(Majuscule, SansAccentDropsFrenchAccents)
{
    // A ligature becomes two letters, a no-break space becomes a plain space, and a character
    // without an ASCII form gives one "?" however many bytes it takes.
    const AsciiCase cases[] = {
        {"àâäçéèêëîïôöùûüÿ", "AAACEEEEIIOOUUUY"},
        {"ÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ", "AAACEEEEIIOOUUUY"},
        {"cœur Œuvre æ", "COEUR OEUVRE AE"},
        {"Saint-Étienne", "SAINT-ETIENNE"},
        {"1\u00A0000 €", "1 000 ?"},
        {"日本", "??"},
        {"a\U0001F600b", "A?B"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MajusculeSansAccent(c.text), c.upper) << c.text;
    }
}

// Cut or stray bytes from a badly decoded file must give "?" and never read past the text.
TEST(Majuscule, SansAccentInvalidUtf8BecomesQuestionMark)
{
    // Invalid input gives one "?" per bad byte, so the cut "\xE2\x82" gives two. In "\xC3\x28"
    // only the first byte is bad, and the "(" after it is kept.
    EXPECT_EQ(MajusculeSansAccent("a\xC3"), "A?");
    EXPECT_EQ(MajusculeSansAccent("\xE9t\xE9"), "?T?");
    EXPECT_EQ(MajusculeSansAccent("\xE2\x82"), "??");
    EXPECT_EQ(MajusculeSansAccent("\xC3\x28"), "?(");
}

TEST(SameText, IgnoresTheCaseOfAsciiLettersOnly)
{
    EXPECT_TRUE(SameText("Montant", "MONTANT"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("Montant", "Montants"));
    EXPECT_FALSE(SameText("été", "ÉTÉ"));
}

} // namespace
} // namespace ardela::foundation
