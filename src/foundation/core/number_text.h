#pragma once

#include "foundation/core/format_settings.h"
#include "foundation/core/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ardela::foundation {

// The platform's number layouts: ffGeneral is the shortest of fixed and scientific,
// ffExponent "d,dddE+dd", ffFixed "ddd,dd", ffNumber "d ddd,dd", ffCurrency the currency layout
// of the settings.
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// `precision` counts significant digits (1 to 17 for a double); `digits` is the decimals of the
// fixed layouts and the least number of exponent digits of the others. Decimals round half away
// from zero after the value has been brought to `precision` digits, as the platform does.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings);
// ffGeneral with 15 digits: "12,5", "0,0001", "1E-5", "1,5E20".
std::string FloatToStr(double value, const TFormatSettings& settings);
// The same layouts for an amount, from its exact digits.
std::string CurrToStrF(Money value, TFloatFormat format, int digits, const TFormatSettings& settings);
std::string CurrToStr(Money value, const TFormatSettings& settings);

// Reads a real number with the settings' decimal separator (and an optional exponent); a text
// with the other separator is refused, as the platform does.
std::optional<double> TryStrToFloat(std::string_view text, const TFormatSettings& settings);
double StrToFloat(std::string_view text, const TFormatSettings& settings); // EConvertError
// Reads a real number with "," or "." as decimal separator: the rule for numbers read back from
// bases and files, whatever the settings.
std::optional<double> TryTextToFloat(std::string_view text);
double TextToFloat(std::string_view text); // EConvertError
std::optional<Money> TryStrToCurr(std::string_view text);
Money StrToCurr(std::string_view text); // EConvertError

std::string IntToStr(std::int64_t value);
// Upper-case hexadecimal, at least `digits` digits.
std::string IntToHex(std::uint64_t value, int digits);
// Decimal digits with an optional sign and blanks around, or "$" / "0x" and hexadecimal digits.
std::optional<std::int64_t> TryStrToInt64(std::string_view text);
std::int64_t StrToInt64(std::string_view text); // EConvertError
std::optional<int> TryStrToInt(std::string_view text);
int StrToInt(std::string_view text); // EConvertError

} // namespace ardela::foundation
