/*
 * Turns a system clock moment into the machine's local calendar fields, and writes them with the
 * French settings whatever the current ones are.
 */
#include "foundation/core/local_time.h"

#include "foundation/core/format_date_time.h"

#include <ctime>

namespace ardela::foundation {

TDateTime HeureLocale(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count() % 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0: 2024 arrives as 124 and March as 2. Second 60,
    // a leap second, is held at 59.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          std::min(local.tm_sec, 59), static_cast<int>(millis < 0 ? millis + 1000 : millis));
}

std::string FormatHeureLocale(const char* picture, std::chrono::system_clock::time_point moment)
{
    return FormatDateTime(picture, HeureLocale(moment), FrenchFormatSettings());
}

} // namespace ardela::foundation
