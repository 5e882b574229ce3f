#pragma once

#include "foundation/core/date_time.h"

#include <chrono>
#include <string>

namespace ardela::foundation {

// A moment as the machine's local date-time.
TDateTime HeureLocale(std::chrono::system_clock::time_point moment);

// A moment written with a date picture ("yyyymmddhhnnsszzz"), in local time.
std::string FormatHeureLocale(const char* picture, std::chrono::system_clock::time_point moment);

} // namespace ardela::foundation
