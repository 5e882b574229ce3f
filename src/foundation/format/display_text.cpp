/*
 * Formats dates, amounts, rates and stored values with the French settings, whatever the caller's;
 * DisplayValue picks the layout from the kind held.
 */
#include "foundation/format/display_text.h"

#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/value.h"
#include "foundation/format/format.h"

#include <cmath>

namespace ardela::foundation {

std::string DisplayDate(TDateTime date)
{
    if (date.IsNoDate()) {
        return {};
    }
    const auto& francais = FrenchFormatSettings();
    // Equality with its own day means midnight, so a time of exactly 00:00:00 is not shown.
    return DateOf(date) == date ? DateToStr(date, francais) : DateTimeToStr(date, francais);
}

std::string DisplayAmount(Money amount)
{
    return amount.ToDisplayText(FrenchFormatSettings());
}

std::string DisplayRate(double rate)
{
    return FormatFloat("0.00", rate, FrenchFormatSettings());
}

std::string DisplayValue(const Value& value)
{
    if (value.HoldsNoValue()) {
        return {};
    }
    if (const Money* money = value.Get<Money>()) {
        return FormatCurr("0.00", *money, FrenchFormatSettings());
    }
    if (const TDateTime* date = value.Get<TDateTime>()) {
        return DisplayDate(*date);
    }
    if (const double* real = value.Get<double>()) {
        // 12.0 gives "12" and 12.5 gives "12,50". An infinity equals its own truncation, so
        // isfinite keeps it out of the whole-number layout.
        return std::isfinite(*real) && std::trunc(*real) == *real
                   ? FormatFloat("0", *real, FrenchFormatSettings())
                   : DisplayRate(*real);
    }
    return value.ToText(FrenchFormatSettings());
}

} // namespace ardela::foundation
