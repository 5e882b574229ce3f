/*
 * Checks Base64 in both directions against tables of known pairs, then against round trips over
 * raw bytes. The encoder writes '-' and '_' with '=' padding, while the decoder also takes '+' and
 * '/' and texts without padding.
 */
#include "foundation/text/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace ardela::foundation {
namespace {

struct EncodeCase {
    std::string bytes;
    std::string text;
};

TEST(Base64, EncodesWithUrlSafeAlphabetAndPadding)
{
    const EncodeCase cases[] = {
        {"", ""},
        {"abc", "YWJj"},
        {"ab", "YWI="},
        {"a", "YQ=="},
        {"\xFB\xFF", "-_8="},
        {"\xFB\xEF\xBE", "----"},
        {"\xFF\xFF\xFF", "____"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, DecodesBothAlphabets)
{
    EXPECT_EQ(Base64Decode("-_8="), "\xFB\xFF");
    EXPECT_EQ(Base64Decode("+/8="), "\xFB\xFF");
}

TEST(Base64, RoundTripsEveryByteValue)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    // The step of 37 leaves 1 when divided by 3, so the lengths 0, 37, 74 and on to 222 go through
    // the three padding cases in turn.
    for (std::size_t n = 0; n <= bytes.size(); n += 37) {
        EXPECT_EQ(Base64Decode(Base64Encode(bytes.substr(0, n))), bytes.substr(0, n));
    }
}

TEST(Base64, CharacterValues)
{
    const std::pair<char, int> cases[] = {{'A', 0},  {'Z', 25}, {'a', 26}, {'z', 51},  {'0', 52},
                                          {'9', 61}, {'+', 62}, {'-', 62}, {'/', 63},  {'_', 63},
                                          {'=', 0},  {'*', 0},  {' ', 0},  {'\xE9', 0}};
    for (const auto& [character, value] : cases) {
        EXPECT_EQ(Base64ValeurCaractere(character), value) << character;
    }
    // A character outside the alphabet is not skipped: '*' counts as 0, the value of 'A', so both
    // texts give the same bytes.
    EXPECT_EQ(Base64Decode("Y*Jj"), Base64Decode("YAJj"));
}

struct DecodeCase {
    std::string text;
    std::string bytes;
};

// Unpadded and cut texts must neither read past the text nor invent bytes.
TEST(Base64, DecodesUnpaddedAndTruncatedTexts)
{
    // A character carries six bits, so a lone leftover "Y" fills no byte and is dropped, while two
    // leftovers give one byte and three give two.
    const DecodeCase cases[] = {
        {"YWI", "ab"}, {"YQ", "a"}, {"Y", ""},    {"YWJjY", "abc"},
        {"=", ""},     {"==", ""},  {"YQ=", "a"}, {"YWJjYQ", "abca"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
    }
}

} // namespace
} // namespace ardela::foundation
