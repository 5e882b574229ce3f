// The payment date of the federation's dues: the end of the month of the latest of the adhesion
// dates and the day of the entry.
#include "members/ecrans/cotisation_lirandel.h"

#include <gtest/gtest.h>

namespace ardela::members {
namespace {

using foundation::EncodeDate;
using foundation::EncodeDateTime;

TEST(CotisationLirandel, ThePaymentDateIsTheEndOfTheMonthOfTheLatestDate)
{
    struct Cas {
        const char* nom;
        foundation::TDateTime premiere;
        foundation::TDateTime renouvellement;
        foundation::TDateTime attendu;
    };
    const auto maintenant = EncodeDateTime(2026, 3, 14, 10, 30, 0, 0);
    const auto finMars = EncodeDateTime(2026, 3, 31, 23, 59, 59, 999);
    for (const auto& c : {
             Cas{"dates in the past: the end of the current month", EncodeDate(2019, 5, 2),
                 EncodeDate(2026, 1, 10), finMars},
             Cas{"a renewal later in the year", EncodeDate(2019, 5, 2), EncodeDate(2026, 6, 1),
                 EncodeDateTime(2026, 6, 30, 23, 59, 59, 999)},
             Cas{"a first adhesion later than the renewal", EncodeDate(2027, 2, 3), EncodeDate(2026, 1, 1),
                 EncodeDateTime(2027, 2, 28, 23, 59, 59, 999)},
             Cas{"no first adhesion", {}, EncodeDate(2026, 3, 1), finMars},
         }) {
        EXPECT_EQ(TCotisationLirandel::DateVersement(c.premiere, c.renouvellement, maintenant), c.attendu)
            << c.nom;
    }
}

} // namespace
} // namespace ardela::members
