/*
 * Checks how FormatDateTime turns a picture and a date into text. Letters in the picture stand for
 * parts of the date, quoted text is copied, and names, separators and the standard formats come
 * from the settings passed in. The shorter functions DateToStr, TimeToStr and DateTimeToStr are
 * checked with the same settings.
 */
#include "foundation/core/format_date_time.h"

#include "testing/foundation/core_values.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

using ardela::testing::Fr;

TEST(FormatDateTime, PicturesOfThePlatform)
{
    // Monday 5 January 2026, 09:04:03.007 in the morning, and 14:30 in the afternoon.
    const TDateTime morning = EncodeDateTime(2026, 1, 5, 9, 4, 3, 7);
    // An hour above 12 tells the 12-hour and 24-hour pictures apart.
    const TDateTime afternoon = EncodeDateTime(2026, 8, 15, 14, 30, 0, 0);
    struct Case {
        const char* picture;
        TDateTime value;
        const char* text;
    };
    // mm means the month unless it follows the hours: "hh:mm" gives 09:04, the 04 being minutes,
    // in a month that is 01. An am/pm or a/p mark switches the hours to the 12-hour clock even
    // though it comes after them, so 14 becomes 2. With "c" the time is left out at midnight. A
    // quote that is not closed runs to the end of the picture.
    const Case cases[] = {
        {"dd/mm/yyyy", morning, "05/01/2026"},
        {"d/m/yy", morning, "5/1/26"},
        {"DD/MM/YYYY", morning, "05/01/2026"},
        {"ddd d mmm yyyy", morning, "lun. 5 janv. 2026"},
        {"dddd d mmmm yyyy", afternoon, "samedi 15 août 2026"},
        {"hh:nn:ss.zzz", morning, "09:04:03.007"},
        {"h:n:s z", morning, "9:4:3 7"},
        {"hh:mm", morning, "09:04"},
        {"hh'h'mm", afternoon, "14h30"},
        {"h:nn am/pm", afternoon, "2:30 pm"},
        {"h:nn AM/PM", morning, "9:04 AM"},
        {"hh a/p", afternoon, "02 p"},
        {"yyyymmddhhnnss", morning, "20260105090403"},
        {"yyyy-mm-dd\"T\"hh:nn:ss", afternoon, "2026-08-15T14:30:00"},
        {"c", morning, "05/01/2026 09:04:03"},
        {"c", EncodeDate(2026, 1, 5), "05/01/2026"},
        {"", afternoon, "15/08/2026 14:30:00"},
        {"ddddd", afternoon, "15/08/2026"},
        {"dddddd", morning, "lun. 5 janv. 2026"},
        {"t", afternoon, "14:30"},
        {"tt", afternoon, "14:30:00"},
        {"mmmm yyyy", kNoDate, "décembre 1899"},
        {"Le d 'à' hh:nn", afternoon, "Le 15 à 14:30"},
        {"'unclosed", afternoon, "unclosed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatDateTime(c.picture, c.value, Fr()), c.text);
    }
}

TEST(FormatDateTime, SeparatorsComeFromTheSettings)
{
    // The slash and the colon in a picture are placeholders, replaced by the separators of the
    // settings.
    TFormatSettings s = Fr();
    s.DateSeparator = '.';
    s.TimeSeparator = 'h';
    const TDateTime t = EncodeDateTime(2026, 1, 5, 9, 4, 0, 0);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", t, s), "05.01.2026 09h04");
    EXPECT_EQ(DateToStr(t, Fr()), "05/01/2026");
    EXPECT_EQ(TimeToStr(t, Fr()), "09:04:00");
    EXPECT_EQ(DateTimeToStr(t, Fr()), "05/01/2026 09:04:00");
}

TEST(FormatDateTime, SettingsThatNameThemselvesDoNotLoop)
{
    TFormatSettings s = Fr();
    // "ddddd" stands for the short date format, which here is "ddddd" again. The expansion must
    // stop, and it yields nothing.
    s.ShortDateFormat = "ddddd";
    EXPECT_EQ(FormatDateTime("ddddd", EncodeDate(2026, 1, 5), s), "");
}

} // namespace
} // namespace ardela::foundation
