/*
 * Checks the fourteen-digit time stamp, the clock cut to whole seconds and the French month names.
 */
#include "foundation/format/date_texts.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

TEST(DateTexts, StampHasFourteenDigits)
{
    // The 999 milliseconds are cut off; rounding would give second 10.
    EXPECT_EQ(DateTimeToStampUTF8(EncodeDateTime(2026, 3, 5, 7, 8, 9, 999)), "20260305070809");
    EXPECT_EQ(DateTimeToStampUTF8(EncodeDate(1999, 12, 31)), "19991231000000");
}

TEST(DateTexts, NowToTheSecond)
{
    const TDateTime before = Now();
    const TDateTime now = MaintenantALaSeconde();
    EXPECT_EQ(DecodeTime(now).MilliSecond, 0);
    // Only the milliseconds go: the value stays within the same second as the clock.
    EXPECT_LE(now - before, 60.0 / 86400);
    // Cutting can put the value almost one second before the earlier clock reading; 1e-9 day
    // absorbs rounding in the double.
    EXPECT_GE(now - before, -1.0 / 86400 - 1e-9);
}

TEST(DateTexts, MonthNames)
{
    EXPECT_EQ(NomMois(1), "Janvier");
    EXPECT_EQ(NomMois(2), "Février");
    EXPECT_EQ(NomMois(8), "Août");
    EXPECT_EQ(NomMois(12), "Décembre");
    EXPECT_EQ(NomMois(0), "");
    EXPECT_EQ(NomMois(13), "");
}

} // namespace
} // namespace ardela::foundation
