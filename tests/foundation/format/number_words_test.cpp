/*
 * Compares NombreEnLettres with the French spelling of whole numbers. Words are preceded by a
 * blank, so zero or a positive number begins with one, whereas a negative number begins with moins
 * and no blank.
 */
#include "foundation/format/number_words.h"

#include "foundation/errors/error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ardela::foundation {
namespace {

struct WordsCase {
    std::int64_t n;
    std::string words;
};

TEST(NombreEnLettres, WritesFrenchWords)
{
    // Cents and quatre-vingts carry their s only when nothing follows: 200 gives deux cents, 201
    // deux cent un and 200000 deux cent mille. The word et appears in 21, 31, 61 and 71 but not in
    // 81 or 91. One thousand is plain mille, while a million keeps its un.
    const WordsCase cases[] = {
        {0, " zéro"},
        {1, " un"},
        {10, " dix"},
        {16, " seize"},
        {17, " dix sept"},
        {19, " dix neuf"},
        {20, " vingt"},
        {21, " vingt et un"},
        {22, " vingt deux"},
        {31, " trente et un"},
        {61, " soixante et un"},
        {70, " soixante dix"},
        {71, " soixante et onze"},
        {77, " soixante dix sept"},
        {80, " quatre-vingts"},
        {81, " quatre-vingt un"},
        {90, " quatre-vingt dix"},
        {91, " quatre-vingt onze"},
        {99, " quatre-vingt dix neuf"},
        {100, " cent"},
        {101, " cent un"},
        {180, " cent quatre-vingts"},
        {80080, " quatre-vingt mille quatre-vingts"},
        {200, " deux cents"},
        {201, " deux cent un"},
        {1000, " mille"},
        {1001, " mille un"},
        {2000, " deux mille"},
        {80000, " quatre-vingt mille"},
        {200000, " deux cent mille"},
        {1000000, " un million"},
        {2000000, " deux millions"},
        {1001000, " un million mille"},
        {1000000000, " un milliard"},
        {3000000001, " trois milliards un"},
        {2147483647,
         " deux milliards cent quarante sept millions quatre cent quatre-vingt trois mille six cent "
         "quarante sept"},
        {999999999999,
         " neuf cent quatre-vingt dix neuf milliards neuf cent quatre-vingt dix neuf millions neuf "
         "cent quatre-vingt dix neuf mille neuf cent quatre-vingt dix neuf"},
        {-17, "moins dix sept"},
        {-80, "moins quatre-vingts"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NombreEnLettres(c.n), c.words) << c.n;
    }
}

TEST(NombreEnLettres, BeyondMilliardsRaises)
{
    // One more than 999999999999, the largest number accepted above. INT64_MIN has no positive
    // counterpart in 64 bits and must raise as well.
    EXPECT_THROW(NombreEnLettres(1'000'000'000'000), EConvertError);
    EXPECT_THROW(NombreEnLettres(INT64_MIN), EConvertError);
}

} // namespace
} // namespace ardela::foundation
