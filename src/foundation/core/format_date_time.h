#pragma once

#include "foundation/core/date_time.h"
#include "foundation/core/format_settings.h"

#include <string>
#include <string_view>

namespace ardela::foundation {

// The platform's date pictures, letters in either case: c (short date, then the long time when
// there is one), d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after an hour), yy yyyy,
// h hh, n nn, s ss, z zzz, t tt, am/pm a/p ampm (12-hour clock), "/" and ":" as the settings'
// separators, '…' and "…" as literal text; any other character stands for itself. An empty
// picture is "c".
std::string FormatDateTime(std::string_view picture, TDateTime value, const TFormatSettings& settings);

std::string DateToStr(TDateTime value, const TFormatSettings& settings);     // the short date
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);     // the long time
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings); // "c"

} // namespace ardela::foundation
