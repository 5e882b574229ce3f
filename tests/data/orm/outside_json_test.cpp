/*
 * Compares ParseOutsideJson and ParseOutsideOrderedJson with nlohmann's own parser, which serves
 * as the reference, over a list of valid, malformed and borderline texts, with comments allowed
 * and not allowed. No expected result is written by hand: each text is given to both parsers and
 * the outcomes must agree. The second test covers the one rule where the two part ways, a bound on
 * how deep arrays and objects may nest.
 */
#include "data/orm/outside_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::data {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using namespace std::string_literals;

// The reader of outside JSON reads every text as nlohmann's own parse does: the same document,
// numbers of the same kinds, the same refusals.
TEST(OutsideJson, ReadsEveryTextAsThePlainParse)
{
    // The texts sit on the edges of the grammar. 18446744073709551615 is the largest unsigned
    // 64-bit integer and -9223372036854775808 the smallest signed one, so the number just past
    // each can only be held as a floating value. 1e400 is too large for a double, while 1e-400 is
    // too small and 4.9e-324 is about the smallest one above zero. The entries with the s suffix
    // carry a zero byte inside: without the suffix, the conversion from a char pointer would stop
    // there and the rest of the text would not be tested.
    const std::vector<std::string> texts = {"",
                                            " ",
                                            "null",
                                            "true",
                                            "false",
                                            "tru",
                                            "nul",
                                            "truex",
                                            "0",
                                            "-0",
                                            "01",
                                            "-01",
                                            "1.",
                                            ".5",
                                            "+1",
                                            "-",
                                            "1e",
                                            "1e+",
                                            "1E-2",
                                            "12.50e3",
                                            "-12.5",
                                            "18446744073709551615",
                                            "18446744073709551616",
                                            "-9223372036854775808",
                                            "-9223372036854775809",
                                            "1e400",
                                            "-1e400",
                                            "1e-400",
                                            "4.9e-324",
                                            "0.1",
                                            "123456789012345678901234567890",
                                            R"("")",
                                            R"("abc")",
                                            R"("a\"b\\c\/d\b\f\n\r\t")",
                                            R"("\u00e9\u20AC")",
                                            R"("\ud83d\ude00")",
                                            R"("\ud83d")",
                                            R"("\ude00")",
                                            R"("\ud83dx")",
                                            R"("\ud83d\u0041")",
                                            R"("\u12")",
                                            R"("\u12G4")",
                                            R"("\x")",
                                            R"("\u0000")",
                                            "\"a\tb\"",
                                            "\"a\x01\"",
                                            "\"unterminated",
                                            "\"é\"",
                                            "\"\xC3\"",
                                            "\"\xC0\x80\"",
                                            "\"\xE0\x80\x80\"",
                                            "\"\xED\xA0\x80\"",
                                            "\"\xF4\x90\x80\x80\"",
                                            "\"\xF0\x9F\x98\x80\"",
                                            "\"\xFF\"",
                                            "[]",
                                            "[ ]",
                                            "[1,2]",
                                            "[1,]",
                                            "[,1]",
                                            "[1 2]",
                                            "[",
                                            "]",
                                            "[[[]]]",
                                            "[[1],[2,[3]]]",
                                            "{}",
                                            R"({"a":1})",
                                            R"({"a":1,})",
                                            R"({"a" 1})",
                                            R"({a:1})",
                                            R"({"a":1 "b":2})",
                                            R"({"a":{"b":[1,{"c":null}]}})",
                                            R"({"b":1,"a":2,"b":3})",
                                            "\xEF\xBB\xBF[1]",
                                            "\xEF\xBB[1]",
                                            "\xEF[1]",
                                            "[1]\0garbage"s,
                                            "\0"s,
                                            "[1,\0]"s,
                                            " [1] ",
                                            "[1] x",
                                            "\t\r\n{\n\"a\"\t:\r[ true , false ]\n}\n",
                                            "[1]/*c*/",
                                            "//c\n[1]",
                                            "[1,/*c*/2]",
                                            "[1]//c",
                                            "/*c*/",
                                            "[1]/*",
                                            "[1]/",
                                            "[1]/x",
                                            "//c\0[1]"s,
                                            "/*\0*/[1]"s};
    for (const bool comments : {false, true}) {
        for (const std::string& text : texts) {
            // The third argument turns exceptions off, so a refusal comes back as a discarded
            // value that can be compared like the others.
            const json expected = json::parse(text, nullptr, false, comments);
            const json read = ParseOutsideJson(text, comments);
            // Agreement on refusal is settled first, since the comparisons of content below make
            // sense only for a document that was read.
            ASSERT_EQ(read.is_discarded(), expected.is_discarded())
                << text << (comments ? " (comments)" : "");
            if (!expected.is_discarded()) {
                EXPECT_EQ(read, expected) << text;
                // Equality alone is too weak here: nlohmann holds 1 and 1.0 to be equal, whereas
                // their dumps differ.
                EXPECT_EQ(read.dump(), expected.dump()) << text;
                // Signed and unsigned integers dump alike, so the type is compared too. This sees
                // the outermost value only.
                EXPECT_EQ(read.type(), expected.type()) << text;
            }
            const ordered_json ordered = ParseOutsideOrderedJson(text, comments);
            const ordered_json expectedOrdered = ordered_json::parse(text, nullptr, false, comments);
            ASSERT_EQ(ordered.is_discarded(), expectedOrdered.is_discarded()) << text;
            if (!expectedOrdered.is_discarded()) {
                // The dump also shows the order of the keys. For {"b":1,"a":2,"b":3} the plain
                // type sorts them and gives {"a":2,"b":3}, while the ordered type keeps b ahead of
                // a.
                EXPECT_EQ(ordered.dump(), expectedOrdered.dump()) << text;
            }
        }
    }
}

TEST(OutsideJson, RefusesContainersNestedDeeperThanTheBound)
{
    // Arrays and objects are tried separately, as each kind of container has to count towards the
    // depth.
    for (const char* open : {"[", "{\"a\":"}) {
        const std::string close = open[0] == '[' ? "]" : "}";
        std::string within = "1";
        // Each turn wraps the text once more, so the loop ends with exactly kMaxJsonDepth
        // containers around the 1. Two turns would give [[1]] or {"a":{"a":1}}.
        for (int i = 0; i < kMaxJsonDepth; ++i) {
            within = open + within + close;
        }
        const std::string beyond = open + within + close;
        // The bound is inclusive: kMaxJsonDepth levels are still read, and one level more is
        // refused.
        EXPECT_FALSE(ParseOutsideJson(within).is_discarded()) << open;
        EXPECT_TRUE(ParseOutsideJson(beyond).is_discarded()) << open;
        // far deeper than any stack would hold by recursion
        EXPECT_TRUE(ParseOutsideJson(std::string(1'000'000, '[')).is_discarded());
    }
}

} // namespace
} // namespace ardela::data
