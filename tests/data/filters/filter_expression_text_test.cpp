/*
 * Checks how the filter language compares, pattern-matches and prefixes texts, which it does by
 * whole characters and not by bytes. The tests are tables of text pairs run through free
 * functions, so they share no state. Case folding is a switch passed per call; accents count
 * whether it is on or off.
 */
#include "data/filters/filter_expression_text.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

TEST(FilterText, CaseFoldingOfFrenchLettersKeepsAccents)
{
    struct FoldCase {
        const char* a;
        const char* b;
        bool equalWithoutCase;
    };
    // Folding maps one character to one, so "ß" does not become "SS". "×" (U+00D7) and "÷"
    // (U+00F7) lie 0x20 apart like "À" and "à", so a plain offset would wrongly join them.
    const std::vector<FoldCase> cases = {
        {"ÉLÈVE", "élève", true},
        {"ÇA", "ça", true},
        {"ŒUVRE", "œuvre", true},
        {"ŸVES", "ÿves", true},
        {"ÀÂÄÎÏÔÖÙÛÜ", "àâäîïôöùûü", true},
        {"Évry", "evry", false},
        {"Straße", "STRASSE", false},
        {"Æ", "æ", true},
        {"×", "÷", false}, // the multiplication sign is no letter
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(CompareFilterTexts(c.a, c.b, true) == 0, c.equalWithoutCase) << c.a << " " << c.b;
        EXPECT_TRUE(CompareFilterTexts(c.a, c.b, false) != 0) << c.a << " " << c.b;
    }
}

TEST(FilterText, TextsOrderByCharacter)
{
    EXPECT_TRUE(CompareFilterTexts("Zoé", "Zoë", false) < 0);
    EXPECT_TRUE(CompareFilterTexts("abc", "abcd", false) < 0);
    EXPECT_TRUE(CompareFilterTexts("é", "z", false) > 0);
    // An invalid byte is kept and never equals a character.
    EXPECT_TRUE(CompareFilterTexts("\xE9", "é", true) != 0);
    EXPECT_TRUE(CompareFilterTexts("a\xFF", "A\xFF", true) == 0);
}

TEST(FilterText, LikePatterns)
{
    struct LikeCase {
        const char* text;
        const char* pattern;
        bool matches;
        bool foldCase = false;
    };
    // "*" and "?" stand beside "%" and "_"; a run of any characters may be empty, hence "401**"
    // accepts "401".
    const std::vector<LikeCase> cases = {
        {"Dupont", "Dup%", true},
        {"Dupont", "Dup*", true},
        {"Dupont", "%pon_", true},
        {"Dupont", "D?p?nt", true},
        {"Dupont", "D_p", false},
        {"", "%", true},
        {"", "_", false},
        {"abcabd", "%ab_", true},
        {"abcabd", "%abc", false},
        {"aXbXc", "a%b%c", true},
        {"ab", "a%b%c", false},
        {"401", "401**", true},
        {"Zoé", "Zo_", true},
        {"Zoé", "zo_", false},
        {"ZOÉ", "zo_", true, true},
        {"ÉRIC", "é%", true, true},
        {"Éric", "e%", false, true},
        {"100%", "100%", true},
        {"Remise 100", "Remise 10%", true},
    };
    for (const LikeCase& c : cases) {
        EXPECT_EQ(MatchesLikePattern(c.text, c.pattern, c.foldCase), c.matches)
            << c.text << " LIKE " << c.pattern;
    }
}

TEST(FilterText, PrefixCountsCharactersNotBytes)
{
    EXPECT_TRUE(StartsWithFilterText("Élodie", "É", false));
    EXPECT_TRUE(StartsWithFilterText("Élodie", "él", true));
    // "É" is the bytes C3 89, so a byte-wise prefix test would accept the lone C3.
    EXPECT_FALSE(StartsWithFilterText("É", "\xC3", false));
}

} // namespace
} // namespace ardela::data
