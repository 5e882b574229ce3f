#pragma once

#include "foundation/core/format_settings.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ardela::foundation {

// A date and time: days since 1899-12-30 as a double, the fraction being the time of day.
// Before that day the integral part counts days back and the fraction still runs forward:
// -1.25 is 1899-12-29 06:00. The value 0 stands for "no date".
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : days_(days) {}

    constexpr double Value() const { return days_; }
    constexpr bool IsNoDate() const { return days_ == 0; }

    friend constexpr bool operator==(TDateTime a, TDateTime b) = default;
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) = default;
    friend constexpr TDateTime operator+(TDateTime d, double days) { return TDateTime(d.days_ + days); }
    friend constexpr TDateTime operator-(TDateTime d, double days) { return TDateTime(d.days_ - days); }
    friend constexpr double operator-(TDateTime a, TDateTime b) { return a.days_ - b.days_; }

private:
    double days_ = 0;
};

// "No date", and the date some lists send for "no date" where 0 would be a real value.
inline constexpr TDateTime kNoDate{};
inline constexpr TDateTime kNoDateSentinel{-700000};

struct DateParts {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    friend bool operator==(const DateParts&, const DateParts&) = default;
};

struct TimeParts {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int MilliSecond = 0;
    friend bool operator==(const TimeParts&, const TimeParts&) = default;
};

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DaysInMonth(TDateTime date);

// Encoding raises EConvertError on an invalid date (years 1 to 9999) or time (24:00:00.000 is
// accepted and gives one whole day).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond);
std::optional<TDateTime> TryEncodeDate(int year, int month, int day);
std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int milliSecond);

// Decoding first rounds to the millisecond, so 23:59:59.9996 is the next day at 00:00.
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);
// Day of the week, 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime value);

// The day without its time (integral part toward zero) and the time of day (never negative).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);

TDateTime IncDay(TDateTime value, int days = 1);
TDateTime IncWeek(TDateTime value, int weeks = 1);
// The same day N months later; a day past the end of the target month becomes its last day
// (31 January + 1 month is 28 or 29 February). The time of day is kept.
TDateTime IncMonth(TDateTime value, int months = 1);
TDateTime IncYear(TDateTime value, int years = 1);

TDateTime StartOfTheMonth(TDateTime value);
// The last day of the month at 23:59:59.999.
TDateTime EndOfTheMonth(TDateTime value);

// Whole days between two moments, never negative: 23 hours count as 0 days.
std::int64_t DaysBetween(TDateTime a, TDateTime b);

// Local time of the machine.
TDateTime Now();
TDateTime Date();

// ISO 8601 text: "yyyy-mm-dd" and "yyyy-mm-ddThh:nn:ss".
std::string DateToISO8601(TDateTime value);
std::string DateTimeToISO8601(TDateTime value);
// The text the records store: empty for "no date", the date alone when there is no time part,
// "Thh:nn:ss" for a time alone, the full form otherwise.
std::string DateTimeToISO8601Text(TDateTime value);
// Reads "yyyy-mm-dd", "yyyymmdd", either followed by "T" or a blank and "hh:nn", "hh:nn:ss",
// "hh:nn:ss.zzz" or "hhnnss" and an optional "Z"; "Thh:nn:ss" alone; empty text is "no date".
std::optional<TDateTime> TryISO8601ToDateTime(std::string_view text);
TDateTime ISO8601ToDateTime(std::string_view text); // EConvertError

// Texts typed the platform's way, in the order of the settings' short date format: day, month
// and year with the date separator ("5/3/26", "05/03/2026"); two numbers are day and month of
// the current year; a two-digit year falls within the settings' century window.
std::optional<TDateTime> TryStrToDate(std::string_view text, const TFormatSettings& settings);
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings); // EConvertError
// "hh:nn", "hh:nn:ss" or "hh:nn:ss.zzz" with the settings' time separator, with an optional
// am/pm marker.
std::optional<TDateTime> TryStrToTime(std::string_view text, const TFormatSettings& settings);
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings); // EConvertError
// A date followed by an optional time, or a time alone.
std::optional<TDateTime> TryStrToDateTime(std::string_view text, const TFormatSettings& settings);
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings); // EConvertError

} // namespace ardela::foundation
