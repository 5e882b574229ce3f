#pragma once

// How a value is shown to a person, the same on every screen, grid and report: a date as
// "dd/mm/yyyy" and no text at all for a date not given (never the calendar's origin), an amount
// with a decimal comma, two decimals and a single euro sign, a rate to two decimals.

#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <string>

namespace ardela::foundation {

class Value;

// "15/01/2026", "15/01/2026 10:30:00" when the time is set; empty for no date.
std::string DisplayDate(TDateTime date);
// "20 000,00 €".
std::string DisplayAmount(Money amount);
// "33,33": two decimals, the decimal comma.
std::string DisplayRate(double rate);
// A stored value in a cell: a date and a real as above (a whole real without decimals), an
// amount as "20000,00" that a spreadsheet reads back, other kinds as their text.
std::string DisplayValue(const Value& value);

} // namespace ardela::foundation
