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

} // namespace
} // namespace ardela::foundation
