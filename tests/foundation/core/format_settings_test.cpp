/*
 * Checks the fixed French settings, the lookup of settings by language number and the current
 * settings, which the whole process shares. The French values are the starting point of the
 * current ones.
 */
#include "foundation/core/format_settings.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

TEST(FormatSettings, FrenchSettingsAreFixedWhateverTheMachine)
{
    const TFormatSettings& fr = FrenchFormatSettings();
    EXPECT_EQ(fr.CurrencyString, "€");
    EXPECT_EQ(fr.CurrencyDecimals, 2);
    EXPECT_EQ(fr.CurrencyFormat, 3);
    EXPECT_EQ(fr.NegCurrFormat, 8);
    EXPECT_EQ(fr.ThousandSeparator, ' ');
    EXPECT_EQ(fr.DecimalSeparator, ',');
    EXPECT_EQ(fr.DateSeparator, '/');
    EXPECT_EQ(fr.TimeSeparator, ':');
    EXPECT_EQ(fr.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(fr.LongDateFormat, "ddd d mmm yyyy");
    EXPECT_EQ(fr.ShortTimeFormat, "hh:nn");
    EXPECT_EQ(fr.LongTimeFormat, "hh:nn:ss");
    // Name tables count from 0, so month 1 is February; the days start on Sunday.
    EXPECT_EQ(fr.LongMonthNames[1], "février");
    EXPECT_EQ(fr.LongMonthNames[7], "août");
    EXPECT_EQ(fr.ShortMonthNames[11], "déc.");
    EXPECT_EQ(fr.LongDayNames[0], "dimanche");
    EXPECT_EQ(fr.ShortDayNames[1], "lun.");
}

TEST(FormatSettings, OnlyFrenchIsAKnownLanguage)
{
    // Stops the test on null, since the next line dereferences the pointer.
    ASSERT_NE(FormatSettingsOfLanguage(12), nullptr);
    EXPECT_EQ(FormatSettingsOfLanguage(12)->DecimalSeparator, ',');
    EXPECT_EQ(FormatSettingsOfLanguage(9), nullptr);
}

TEST(FormatSettings, CurrentSettingsStartFrenchAndCanBeReplaced)
{
    // Holds only while no earlier test has left other settings in place.
    EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, ',');
    TFormatSettings other = FrenchFormatSettings();
    other.DecimalSeparator = '.';
    SetCurrentFormatSettings(other);
    EXPECT_EQ(CurrentFormatSettings().DecimalSeparator, '.');
    // Puts the French settings back for the tests that follow in the same process.
    SetCurrentFormatSettings(FrenchFormatSettings());
}

} // namespace
} // namespace ardela::foundation
