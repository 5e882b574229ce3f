/*
 * Turns dates into compact stamps, gives the current time cut to the second, and names the months
 * in French.
 */
#include "foundation/format/date_texts.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace ardela::foundation {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"Janvier",   "Février", "Mars",     "Avril",
                                                          "Mai",       "Juin",    "Juillet",  "Août",
                                                          "Septembre", "Octobre", "Novembre", "Décembre"};

} // namespace

std::string DateTimeToStampUTF8(TDateTime date)
{
    const DateParts day = DecodeDate(date);
    const TimeParts time = DecodeTime(date);
    char stamp[32];
    // Zero padding gives each field a fixed width: 5 March 2024 at 09:07:02 becomes
    // "20240305090702".
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", day.Year, day.Month, day.Day, time.Hour,
                  time.Minute, time.Second);
    return stamp;
}

TDateTime MaintenantALaSeconde()
{
    // The clock is read once, so the day and the time belong to the same instant even around
    // midnight.
    const TDateTime now = Now();
    const DateParts day = DecodeDate(now);
    const TimeParts time = DecodeTime(now);
    return EncodeDateTime(day.Year, day.Month, day.Day, time.Hour, time.Minute, time.Second, 0);
}

std::string NomMois(int n)
{
    // The range is tested before the index is formed.
    return n >= 1 && n <= 12 ? std::string(kMonthNames[static_cast<std::size_t>(n - 1)]) : std::string();
}

} // namespace ardela::foundation
