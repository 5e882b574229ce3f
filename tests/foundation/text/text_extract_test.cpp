/*
 * Checks the helpers that cut text into pieces: the part before a separator, delimited fields, and
 * the next word or number. ExtraitMot and ExtraitEntier also change the text they are given,
 * leaving what follows the piece found, so a caller can call them again on the rest.
 */
#include "foundation/text/text_extract.h"

#include "foundation/errors/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::foundation {
namespace {

TEST(CopieAvant, TextBeforeFirstSeparator)
{
    EXPECT_EQ(CopieAvant("nom=valeur=x", "="), "nom");
    EXPECT_EQ(CopieAvant("sans", "="), "sans");
    EXPECT_EQ(CopieAvant("a -> b -> c", " -> "), "a");
    EXPECT_EQ(CopieAvant("", ";"), "");
}

struct SplitCase {
    std::string text;
    std::vector<std::string> parts;
};

TEST(DecoupeTexte, DelimitedTextRules)
{
    // Outside quotes a space separates like the delimiter, but spaces around a delimiter add no
    // empty part. Two delimiters in a row, or one at the end, do give an empty part. Inside quotes
    // a doubled quote stands for one, and a missing closing quote lets the part run to the end.
    const SplitCase cases[] = {
        {"", {}},
        {"a;b;c", {"a", "b", "c"}},
        {"a b;c", {"a", "b", "c"}},
        {"  a ;  b  ", {"a", "b"}},
        {"a;;b", {"a", "", "b"}},
        {"a;", {"a", ""}},
        {"\"a b;c\";d", {"a b;c", "d"}},
        {"\"dit \"\"oui\"\"\";x", {"dit \"oui\"", "x"}},
        {"\"ouvert", {"ouvert"}},
        {"été;hiver", {"été", "hiver"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecoupeTexte(c.text, ';'), c.parts) << c.text;
    }
}

TEST(ExtraitMot, SkipsNonWordCharactersAndAccents)
{
    std::string texte = "  été2";
    std::string mot;
    EXPECT_TRUE(ExtraitMot(texte, mot));
    // The bytes of "é" are not word characters, so the word is "t" alone and the rest begins at
    // the second "é".
    EXPECT_EQ(mot, "t");
    EXPECT_EQ(texte, "é2");

    texte = "-- a_b@c&d! suite";
    EXPECT_TRUE(ExtraitMot(texte, mot));
    EXPECT_EQ(mot, "a_b@c&d");
    EXPECT_EQ(texte, "! suite");

    texte = "--";
    mot = "ancien";
    EXPECT_FALSE(ExtraitMot(texte, mot));
    // A failed search clears the word, so an old value cannot pass for a result.
    EXPECT_EQ(mot, "");
}

TEST(ExtraitEntier, ReadsFirstSignedNumber)
{
    bool trouve = false;
    std::string texte = "mot -42 autre";
    EXPECT_EQ(ExtraitEntier(texte, trouve), -42);
    EXPECT_TRUE(trouve);
    // The remaining text ends with a space that the input did not have; "n°+7" likewise leaves one
    // space, not an empty text.
    EXPECT_EQ(texte, " autre ");

    texte = "n°+7";
    EXPECT_EQ(ExtraitEntier(texte, trouve), 7);
    EXPECT_TRUE(trouve);
    EXPECT_EQ(texte, " ");

    texte = "abc12def";
    EXPECT_EQ(ExtraitEntier(texte, trouve), 12);
    EXPECT_EQ(texte, "def ");
}

TEST(ExtraitEntier, NoDigitIsNotFound)
{
    for (const char* text : {"lettres", "a - b", ""}) {
        bool trouve = true;
        std::string texte = text;
        EXPECT_EQ(ExtraitEntier(texte, trouve), 0) << text;
        EXPECT_FALSE(trouve) << text;
    }
}

TEST(ExtraitEntier, LimitsOf64Bits)
{
    bool trouve = false;
    std::string texte = "-9223372036854775808";
    EXPECT_EQ(ExtraitEntier(texte, trouve), INT64_MIN);
    // One more than the largest signed 64-bit value raises, where the smallest value above is
    // still read.
    texte = "9223372036854775808";
    EXPECT_THROW(ExtraitEntier(texte, trouve), EConvertError);
}

TEST(EstEntier32, RangeAndForm)
{
    // The whole text must be one number: a single sign and leading zeros are accepted, but spaces
    // and trailing letters are not.
    const std::pair<const char*, bool> cases[] = {
        {"2147483647", true}, {"2147483648", false}, {"-2147483648", true}, {"-2147483649", false},
        {"12a", false},       {"+12", true},         {"+-5", false},        {"-", false},
        {"", false},          {" 12", false},        {"0", true},           {"007", true},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(EstEntier32(text), expected) << text;
    }
}

} // namespace
} // namespace ardela::foundation
