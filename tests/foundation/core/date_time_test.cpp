/*
 * Checks dates held as a number of days since 30 December 1899, the time of day being the
 * fraction. The tests encode and decode parts, move by days, months and years, then read and write
 * ISO 8601 and French text. Functions that read text come in two forms, one returning an empty
 * optional on bad input and one throwing EConvertError, and both are tried on the same bad texts.
 */
#include "foundation/core/date_time.h"

#include "foundation/errors/error.h"
#include "testing/foundation/core_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ardela::foundation {
namespace {

using ardela::testing::Fr;

TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

TEST(DateTime, EncodesDaysSinceTheEpochOfTheFormat)
{
    struct Case {
        int y, m, d;
        double days;
    };
    // The rows cover day 0, both of its neighbours and the two ends of the range, years 1 and
    // 9999. 1 January 1900 is day 2 because day 1 is 31 December 1899.
    const Case cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},   {1900, 1, 1, 2},    {1899, 12, 29, -1},
        {2000, 2, 29, 36585}, {2026, 1, 1, 46023}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d).Value(), c.days);
        EXPECT_EQ(DecodeDate(TDateTime(c.days)), (DateParts{c.y, c.m, c.d}));
    }
}

TEST(DateTime, RefusesInvalidParts)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeDate(0, 1, 1), EConvertError);
    EXPECT_THROW(EncodeDate(10000, 1, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 1), EConvertError);
    EXPECT_THROW(EncodeTime(12, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(12, 0, 0, 1000), EConvertError);
    // 24:00 exactly is accepted and is worth one whole day, though one millisecond more is refused
    // above.
    EXPECT_EQ(EncodeTime(24, 0, 0, 0).Value(), 1.0);
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, while 2000 has one.
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29).has_value());
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29).has_value());
}

TEST(DateTime, TimesAndTheirDecodingToTheMillisecond)
{
    const TDateTime t = EncodeDateTime(2026, 3, 5, 14, 7, 9, 250);
    EXPECT_EQ(DecodeTime(t), (TimeParts{14, 7, 9, 250}));
    EXPECT_EQ(DecodeDate(t), (DateParts{2026, 3, 5}));
    // Less than half a millisecond before midnight decodes as the next day.
    const TDateTime almost(D(2026, 3, 5).Value() + 1 - 0.4 / 86400000);
    // Date and time must round together: if only the time rounded up, the result would be 00:00 on
    // 5 March, a day too early.
    EXPECT_EQ(DecodeDate(almost), (DateParts{2026, 3, 6}));
    EXPECT_EQ(DecodeTime(almost), (TimeParts{0, 0, 0, 0}));
    EXPECT_THROW(DecodeDate(TDateTime(1e9)), EConvertError);
    // One day outside either end of the range is refused, as is a value that is not a number.
    EXPECT_THROW(DecodeDate(TDateTime(-693594)), EConvertError);
    EXPECT_THROW(DecodeDate(TDateTime(2958466)), EConvertError);
    EXPECT_THROW(DecodeDate(TDateTime(std::nan(""))), EConvertError);
    // The day is the whole part, -693593, and the fraction is noon on that day, so this value is
    // still in range although it lies below the first date's number.
    EXPECT_EQ(DecodeDate(TDateTime(-693593.5)), (DateParts{1, 1, 1}));
}

TEST(DateTime, NegativeValuesKeepTheTimeRunningForward)
{
    // -1.25 is 29 December 1899 at 06:00.
    const TDateTime v(-1.25);
    EXPECT_EQ(DecodeDate(v), (DateParts{1899, 12, 29}));
    EXPECT_EQ(DecodeTime(v), (TimeParts{6, 0, 0, 0}));
    // The whole part is cut towards zero and the fraction loses its sign: -1.25 splits into day -1
    // and 0.25 of a day. Rounding down would give day -2.
    EXPECT_EQ(DateOf(v).Value(), -1.0);
    EXPECT_EQ(TimeOf(v).Value(), 0.25);
    // Before day 0 the time is subtracted from the day number: -1 - 0.25, not -1 + 0.25.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0).Value(), -1.25);
    EXPECT_EQ(DateOf(TDateTime(45000.75)).Value(), 45000.0);
    EXPECT_EQ(TimeOf(TDateTime(45000.75)).Value(), 0.75);
    // Subtracting the raw values would give 1.25 days here, so elapsed time has to be worked out
    // from the day and its time separately.
    EXPECT_EQ(DaysBetween(TDateTime(-1.25), TDateTime(0.0)), 0);  // 18 hours apart
    EXPECT_EQ(DaysBetween(TDateTime(-1.25), TDateTime(0.25)), 1); // 24 hours apart
}

TEST(DateTime, IncMonthClampsToTheEndOfTheMonth)
{
    struct Case {
        DateParts from;
        int months;
        DateParts to;
    };
    // The day is kept when the target month has it and otherwise drops to that month's last day.
    // Negative counts cross years too: 13 months before January 2026 is December 2024.
    const Case cases[] = {
        {{2026, 1, 31}, 1, {2026, 2, 28}},    {{2024, 1, 31}, 1, {2024, 2, 29}},
        {{2024, 3, 31}, -1, {2024, 2, 29}},   {{2026, 12, 15}, 1, {2027, 1, 15}},
        {{2026, 1, 15}, -13, {2024, 12, 15}}, {{2026, 5, 31}, 12, {2027, 5, 31}},
        {{2024, 2, 29}, 12, {2025, 2, 28}},   {{2026, 8, 31}, 0, {2026, 8, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.months);
        const TDateTime from = D(c.from.Year, c.from.Month, c.from.Day);
        EXPECT_EQ(DecodeDate(IncMonth(from, c.months)), c.to);
    }
    EXPECT_EQ(DecodeDate(IncYear(D(2024, 2, 29))), (DateParts{2025, 2, 28}));
    const TDateTime withTime = EncodeDateTime(2026, 1, 31, 10, 30, 0, 0);
    // The day is clamped from 31 to 28, but the time of day stays.
    EXPECT_EQ(IncMonth(withTime).Value(), EncodeDateTime(2026, 2, 28, 10, 30, 0, 0).Value());
    // The result would fall in year 10000, past the last date that can be encoded.
    EXPECT_THROW(IncMonth(D(9999, 12, 1)), EConvertError);
}

TEST(DateTime, MonthBoundsAndParts)
{
    const TDateTime d = EncodeDateTime(2024, 2, 10, 8, 0, 0, 0);
    EXPECT_EQ(StartOfTheMonth(d), D(2024, 2, 1));
    // The end of a month is its last millisecond, not midnight of its last day, so times during
    // that day are still inside the month.
    EXPECT_EQ(EndOfTheMonth(d), EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(DecodeDate(EndOfTheMonth(d)), (DateParts{2024, 2, 29}));
    EXPECT_EQ(YearOf(d), 2024);
    EXPECT_EQ(MonthOf(d), 2);
    EXPECT_EQ(DayOf(d), 10);
    EXPECT_EQ(DaysInMonth(d), 29);
    EXPECT_EQ(DaysInAMonth(1900, 2), 28);
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(2100));
    // Days are numbered from 1 for Sunday to 7 for Saturday.
    EXPECT_EQ(DayOfWeek(D(1899, 12, 30)), 7); // Saturday
    EXPECT_EQ(DayOfWeek(D(2026, 12, 21)), 2); // Monday
    EXPECT_EQ(IncDay(D(2024, 2, 28), 2), D(2024, 3, 1));
    EXPECT_EQ(IncWeek(D(2024, 2, 28)), D(2024, 3, 6));
    EXPECT_EQ(DaysBetween(D(2024, 1, 1), D(2024, 12, 31)), 365);
    // One millisecond short of 24 hours is no whole day, and the later date may come first.
    EXPECT_EQ(DaysBetween(D(2024, 1, 2), EncodeDateTime(2024, 1, 1, 0, 0, 0, 1)), 0);
}

TEST(DateTime, NowIsTodayInLocalTime)
{
    const TDateTime now = Now();
    EXPECT_GT(now.Value(), D(2020, 1, 1).Value());
    EXPECT_LE(Date().Value(), now.Value());
    // Date must carry no time of day, so taking its date part changes nothing.
    EXPECT_EQ(Date(), DateOf(Date()));
}

TEST(DateTime, IsoTextBothWays)
{
    const TDateTime t = EncodeDateTime(2026, 3, 5, 14, 7, 9, 0);
    EXPECT_EQ(DateToISO8601(t), "2026-03-05");
    EXPECT_EQ(DateTimeToISO8601(t), "2026-03-05T14:07:09");
    EXPECT_EQ(DateTimeToISO8601Text(t), "2026-03-05T14:07:09");
    EXPECT_EQ(DateTimeToISO8601Text(D(2026, 3, 5)), "2026-03-05");
    // The text form leaves out what is absent: nothing for no date, no time at midnight, and no
    // date for a time alone.
    EXPECT_EQ(DateTimeToISO8601Text(kNoDate), "");
    EXPECT_EQ(DateTimeToISO8601Text(EncodeTime(9, 30, 0, 0)), "T09:30:00");
    EXPECT_EQ(DateToISO8601(D(1, 1, 1)), "0001-01-01");

    struct Case {
        const char* text;
        TDateTime value;
    };
    // The compact and the separated forms are both read, and a missing time means midnight. For
    // 1899-12-29T24:00 the day number is -1 and the result must be 0: applying the usual rule for
    // negative days would give -1 - 1 = -2, which is 28 December.
    const Case cases[] = {
        {"2026-03-05", D(2026, 3, 5)},
        {"20260305", D(2026, 3, 5)},
        {"2026-03-05T14:07:09", t},
        {"2026-03-05 14:07:09", t},
        {"2026-03-05T14:07:09Z", t},
        {"20260305T140709", t},
        {"2026-03-05T14:07", EncodeDateTime(2026, 3, 5, 14, 7, 0, 0)},
        {"2026-03-05T14:07:09.25", EncodeDateTime(2026, 3, 5, 14, 7, 9, 250)},
        {"T09:30:00", EncodeTime(9, 30, 0, 0)},
        {"", kNoDate},
        // the midnight that ends a day is the next one's start, before the epoch of the format too
        {"2026-03-05T24:00", D(2026, 3, 6)},
        {"1899-12-29T24:00", D(1899, 12, 30)},
        {"00010101T2400", D(1, 1, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ISO8601ToDateTime(c.text), c.value);
    }
    // Fields have fixed widths, so "2026-3-5" is refused. So are a date with only one of its two
    // hyphens, a decimal point with no digit after it and trailing characters.
    for (const char* bad : {"2026-02-30", "2026-3-5", "2026-03-05T25:00:00", "2026-03-05X", "05/03/2026",
                            "2026-0305", "2026-03-05T14:07:09."}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TryISO8601ToDateTime(bad).has_value());
        EXPECT_THROW(ISO8601ToDateTime(bad), EConvertError);
    }
}

TEST(DateTime, ReadsDatesTypedInTheFrenchOrder)
{
    // Read from the clock because a date typed without a year takes the current one, and the
    // window for two-digit years moves with it.
    const int year = YearOf(Date());
    struct Case {
        const char* text;
        TDateTime value;
    };
    const Case cases[] = {
        {"05/03/2026", D(2026, 3, 5)},   {"5/3/2026", D(2026, 3, 5)}, {" 5 / 3 / 2026 ", D(2026, 3, 5)},
        {"31/12/1999", D(1999, 12, 31)}, {"5/3", D(year, 3, 5)},      {"1/1/0001", D(1, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToDate(c.text, Fr()), c.value);
    }
    // Two-digit years fall within the 50 years before the current year and the 49 after it.
    const int base = year - 50;
    const int yy = (year + 10) % 100;
    // Puts the two digits in the century of the window's start, then adds 100 if that falls before
    // the start. With 2026 as the current year, base is 1976 and yy is 36: 1936 is too early, so
    // 2036 is expected.
    const int expected = [&] {
        int y = base / 100 * 100 + yy;
        return y < base ? y + 100 : y;
    }();
    EXPECT_EQ(YearOf(StrToDate("1/1/" + std::to_string(yy), Fr())), expected);
    // A recent year must stay in the past: in 2026, "21" reads as 2021.
    EXPECT_EQ(YearOf(StrToDate("1/1/" + std::to_string((year - 5) % 100), Fr())), year - 5);

    // Day and month are not swapped to rescue a date, so 05/13/2026 is refused. A time after the
    // date is refused here, though StrToDateTime reads it.
    for (const char* bad : {"", "31/02/2026", "2026-03-05", "5", "5.3.2026", "05/03/2026 10:00", "a/b/c",
                            "5/3/", "05/13/2026", "12345/1/1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TryStrToDate(bad, Fr()).has_value());
        EXPECT_THROW(StrToDate(bad, Fr()), EConvertError);
    }
    // The loop above already requires this text to throw, so this block only adds the wording of
    // the message.
    try {
        StrToDate("31/02/2026", Fr());
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'31/02/2026' n'est pas une date correcte");
    }
}

TEST(DateTime, ReadsDatesWithTimesAndTimesAlone)
{
    struct Case {
        const char* text;
        TDateTime value;
    };
    // A time alone gets day 0 as its date. On the 12-hour clock, 12:00 am is midnight, hence 0
    // hours and not 12.
    const Case cases[] = {
        {"05/03/2026 14:07", EncodeDateTime(2026, 3, 5, 14, 7, 0, 0)},
        {"05/03/2026 14:07:09", EncodeDateTime(2026, 3, 5, 14, 7, 9, 0)},
        {"05/03/2026", D(2026, 3, 5)},
        {"14:07", EncodeTime(14, 7, 0, 0)},
        {"2:07 PM", EncodeTime(14, 7, 0, 0)},
        {"12:00 am", EncodeTime(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToDateTime(c.text, Fr()), c.value);
    }
    EXPECT_EQ(StrToTime("08:30:15", Fr()), EncodeTime(8, 30, 15, 0));
    EXPECT_THROW(StrToTime("25:00", Fr()), EConvertError);
    // An hour above 12 contradicts the PM mark.
    EXPECT_THROW(StrToTime("13:00 PM", Fr()), EConvertError);
    EXPECT_THROW(StrToDateTime("05/03/2026 abc", Fr()), EConvertError);
    // Empty text is an error here, whereas ISO8601ToDateTime turns it into kNoDate.
    EXPECT_THROW(StrToDateTime("", Fr()), EConvertError);
}

TEST(DateTime, OrderFollowsTheShortDateFormat)
{
    // The picture gives the order of the fields and DateSeparator the character between them, so
    // both change to read year first.
    TFormatSettings iso = Fr();
    iso.ShortDateFormat = "yyyy-mm-dd";
    iso.DateSeparator = '-';
    EXPECT_EQ(StrToDate("2026-03-05", iso), D(2026, 3, 5));
    TFormatSettings us = Fr();
    us.ShortDateFormat = "m/d/yyyy";
    // Month first, these digits give 5 March; the French order would make them 3 May.
    EXPECT_EQ(StrToDate("3/5/2026", us), D(2026, 3, 5));
}

} // namespace
} // namespace ardela::foundation
