#pragma once

#include "foundation/core/date_time.h"

#include <string>

namespace ardela::foundation {

// "yyyymmddhhmmss".
std::string DateTimeToStampUTF8(TDateTime date);

// The machine's local time without its milliseconds.
TDateTime MaintenantALaSeconde();

// "Janvier" to "Décembre" for 1 to 12; an empty text for any other number.
std::string NomMois(int n);

} // namespace ardela::foundation
