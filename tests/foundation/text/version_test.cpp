#include "foundation/text/version.h"

#include "foundation/errors/error.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::foundation {
namespace {

struct ParseCase {
    std::string text;
    TVersion version;
};

TEST(Version, ParsesUpToFourParts)
{
    // Parts after the fourth are not even parsed, which is why "junk" there raises nothing.
    const ParseCase cases[] = {
        {"9.3", {9, 3, 0, 0}},
        {"9.12.1.345", {9, 12, 1, 345}},
        {"7", {7, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"1.2.3.4.junk", {1, 2, 3, 4}},
        {"65535.0.0.0", {65535, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToVersion(c.text), c.version) << c.text;
    }
    EXPECT_EQ(EncodeVersion(9, 12, 0, 1), (TVersion{9, 12, 0, 1}));
}

TEST(Version, NonNumericPartRaises)
{
    // An empty text is version zero, but an empty part between or after dots raises. Signs and
    // spaces are refused, and so is 65536, one above the largest accepted part.
    for (const char* text : {"9.x", "9..3", "9.3.", "beta", "9. 3", "-1.0", "+1", "65536", "9.3 rc1"}) {
        EXPECT_THROW(StrToVersion(text), EConvertError) << text;
    }
}

struct CompareCase {
    std::string a;
    std::string b;
    int result;
};

TEST(Version, ComparesFieldsInOrder)
{
    // Fields compare as numbers, not as text: 9.10 is above 9.9 because 10 is above 9.
    const CompareCase cases[] = {
        {"9.3", "9.3.0.0", 0}, {"9.10", "9.9", 1},         {"9.9", "9.10", -1}, {"10.0", "9.99.99.99", 1},
        {"9.3.0.1", "9.3", 1}, {"1.2.3.4", "1.2.4.0", -1}, {"", "0.0.0.0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareVersionStr(c.a, c.b), c.result) << c.a << " vs " << c.b;
    }
}

} // namespace
} // namespace ardela::foundation
