#include "foundation/text/random_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ardela::foundation {
namespace {

TEST(ChaineAleatoire, LengthAndAlphabet)
{
    const std::string alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz123456789";
    EXPECT_EQ(ChaineAleatoire(0), "");
    EXPECT_EQ(ChaineAleatoire(-3), "");
    const std::string text = ChaineAleatoire(5000);
    ASSERT_EQ(text.size(), 5000u);
    EXPECT_EQ(text.find_first_not_of(alphabet), std::string::npos);
    // 5000 draws from 56 characters reach every one of them.
    EXPECT_EQ(std::set<char>(text.begin(), text.end()).size(), alphabet.size());
}

// Two calls in the same clock tick gave the same text with a clock-seeded generator.
TEST(ChaineAleatoire, CallsInARowDiffer)
{
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        seen.insert(ChaineAleatoire(16));
    }
    EXPECT_EQ(seen.size(), 100u);
}

// Every value of a small range comes out, and nothing beyond it; 0 and the largest maximum too.
TEST(EntierAleatoire, CoversItsRangeOnly)
{
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const auto value = EntierAleatoire(9);
        ASSERT_LE(value, 9u);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(EntierAleatoire(0), 0u);
    EXPECT_NO_THROW(EntierAleatoire(0xFFFFFFFFu));
}

TEST(NouveauGUID, StandardFormVersion4AndNew)
{
    const std::string guid = NouveauGUID();
    ASSERT_EQ(guid.size(), 38u);
    EXPECT_EQ(guid.front(), '{');
    EXPECT_EQ(guid.back(), '}');
    for (std::size_t dash : {9u, 14u, 19u, 24u}) {
        EXPECT_EQ(guid[dash], '-') << guid;
    }
    EXPECT_EQ(guid[15], '4') << guid;
    EXPECT_NE(std::string("89AB").find(guid[20]), std::string::npos) << guid;
    EXPECT_EQ(guid.find_first_not_of("{}-0123456789ABCDEF"), std::string::npos) << guid;
    EXPECT_NE(NouveauGUID(), guid);
}

} // namespace
} // namespace ardela::foundation
