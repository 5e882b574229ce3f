/*
 * Lays out numbers as text and reads them back, with a decimal digit string as the common form for
 * doubles and amounts. Both become DecimalText and pass through FormatDigits, which picks the
 * layout; in the other direction, text is scanned into DecimalText before it becomes a double. The
 * throwing readers rest on the same tests as the Try ones, so the two accept the same texts.
 * Integers take their own path, without DecimalText.
 */
#include "foundation/core/number_text.h"

#include "foundation/core/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ardela::foundation {

namespace {

// "$" stands for the currency, "1" for the digits.
constexpr const char* kPositiveCurrency[] = {"$1", "1$", "$ 1", "1 $"};
// Indexed by NegCurrFormat. The minus sign or the brackets belong to the pattern, so the digits
// put in must be unsigned.
constexpr const char* kNegativeCurrency[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                             "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                             "$ -1", "1- $", "($ 1)", "(1 $)"};

// One pass over the pattern, so a "$" or "1" inside the currency text is copied as it is and not
// replaced again.
std::string ApplyCurrencyPattern(std::string_view pattern, std::string_view digits, std::string_view currency)
{
    std::string out;
    for (const char c : pattern) {
        if (c == '$') {
            out += currency;
        } else if (c == '1') {
            out += digits;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ExponentText(int exponent, int minDigits, bool plusSign)
{
    std::string out = "E";
    if (exponent < 0) {
        out += '-';
    } else if (plusSign) {
        out += '+';
    }
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < minDigits) {
        digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
    }
    return out + digits;
}

std::string Scientific(const DecimalText& n, int precision, int expDigits, bool general, char decimal)
{
    std::string mantissa = n.IsZero() ? "0" : n.digits;
    // ffExponent pads to precision digits: in French, 12.5 with precision 4 and two exponent
    // digits gives "1,250E+01". The general layout shows only the digits there are.
    if (!general && static_cast<int>(mantissa.size()) < precision) {
        mantissa.append(static_cast<std::size_t>(precision) - mantissa.size(), '0');
    }
    std::string out = n.negative ? "-" : "";
    out += mantissa.front();
    if (mantissa.size() > 1) {
        out += decimal;
        out += mantissa.substr(1);
    }
    return out + ExponentText(n.IsZero() ? 0 : n.PointPosition() - 1, std::clamp(expDigits, 0, 4), !general);
}

std::string Fixed(DecimalText n, int decimals, const TFormatSettings& settings, bool thousands)
{
    // Rounded before the split, since a carry can reach the integer part: 9.996 with two decimals
    // becomes "10,00" in French. The sign is left to the caller.
    RoundHalfAway(n, decimals);
    const std::string integer = IntegerDigits(n);
    std::string out = thousands ? GroupThousands(integer, settings.ThousandSeparator) : integer;
    if (decimals > 0) {
        out += settings.DecimalSeparator;
        out += FractionDigits(n, decimals);
    }
    return out;
}

std::string FormatDigits(const DecimalText& n, TFloatFormat format, int precision, int digits,
                         const TFormatSettings& settings)
{
    const char decimal = settings.DecimalSeparator;
    const int point = n.PointPosition();
    switch (format) {
    case TFloatFormat::ffExponent:
        return Scientific(n, precision, digits, false, decimal);
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
        // The value has more integer digits than the precision covers, so leave the switch for the
        // general layout, which the same test then makes scientific: 1.5E20 at precision 15 gives
        // "1,5E20".
        if (point > precision) {
            break;
        }
        const int decimals = std::clamp(digits, 0, 18);
        const std::string magnitude = Fixed(n, decimals, settings, format != TFloatFormat::ffFixed);
        // Fixed rounds its own copy, so n is rounded again here to take the sign from the number
        // as printed.
        DecimalText rounded = n;
        RoundHalfAway(rounded, decimals);
        const bool negative = rounded.negative;
        if (format != TFloatFormat::ffCurrency) {
            return negative ? "-" + magnitude : magnitude;
        }
        // The modulo keeps a setting larger than the table inside it.
        return negative ? ApplyCurrencyPattern(kNegativeCurrency[settings.NegCurrFormat % 16], magnitude,
                                               settings.CurrencyString)
                        : ApplyCurrencyPattern(kPositiveCurrency[settings.CurrencyFormat % 4], magnitude,
                                               settings.CurrencyString);
    }
    case TFloatFormat::ffGeneral:
        break;
    }
    // 0.0001 has point -3 and stays in plain digits; 0.00001 has point -4 and becomes "1E-5".
    if (point > precision || point < -3) {
        return Scientific(n, precision, digits, true, decimal);
    }
    std::string out = n.negative ? "-" : "";
    out += IntegerDigits(n);
    const int fraction = static_cast<int>(n.digits.size()) - point;
    if (fraction > 0) {
        out += decimal;
        out += FractionDigits(n, fraction);
    }
    return out;
}

std::string SpecialText(double value)
{
    // NaN compares false with everything, so it must be caught before the sign test, which would
    // call it "INF".
    if (std::isnan(value)) {
        return "NAN";
    }
    return value < 0 ? "-INF" : "INF";
}

std::optional<double> DoubleOf(const DecimalText& n)
{
    if (n.IsZero()) {
        return n.negative ? -0.0 : 0.0;
    }
    // Rebuilt as an integer with an exponent, "125e-1" for 12.5, so that from_chars does the
    // rounding and no locale is involved.
    const std::string text = (n.negative ? "-" : "") + n.digits + "e" + std::to_string(n.exponent);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports overflow and underflow alike, and the point position separates them:
        // 1e-400 becomes a signed zero, 1e400 has no value.
        return n.PointPosition() < 0 ? std::optional<double>(n.negative ? -0.0 : 0.0) : std::nullopt;
    }
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

template <class T>
T OrThrow(std::optional<T> value, std::string_view text, const char* what)
{
    if (value) {
        return *value;
    }
    throw EConvertError("'" + std::string(text) + "' n'est pas " + what);
}

constexpr const char* kNotAFloat = "une valeur à virgule flottante correcte";
constexpr const char* kNotAnInteger = "une valeur entière correcte";

} // namespace

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings)
{
    if (!std::isfinite(value)) {
        return SpecialText(value);
    }
    precision = std::clamp(precision, 1, 17);
    return FormatDigits(DigitsOfDouble(value, precision), format, precision, digits, settings);
}

std::string FloatToStr(double value, const TFormatSettings& settings)
{
    return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, settings);
}

std::string CurrToStrF(Money value, TFloatFormat format, int digits, const TFormatSettings& settings)
{
    // An int64 has at most 19 digits, so the precision limit never applies. A non-zero amount has
    // its point between -3 and 15, so ffGeneral never turns scientific for it.
    constexpr int kAllDigits = 19;
    return FormatDigits(DigitsOfScaled(value.Raw(), 4), format, kAllDigits, digits, settings);
}

std::string CurrToStr(Money value, const TFormatSettings& settings)
{
    return CurrToStrF(value, TFloatFormat::ffGeneral, 0, settings);
}

std::optional<double> TryStrToFloat(std::string_view text, const TFormatSettings& settings)
{
    std::string normalized(text);
    for (char& c : normalized) {
        // The settings' separator is tested first: with a comma, "1,5" becomes "1.5" while "1.5"
        // is refused. Without this loop the scanner would accept both.
        if (c == settings.DecimalSeparator) {
            c = '.';
        } else if (c == ',' || c == '.') {
            return std::nullopt;
        }
    }
    return TryTextToFloat(normalized);
}

double StrToFloat(std::string_view text, const TFormatSettings& settings)
{
    return OrThrow(TryStrToFloat(text, settings), text, kNotAFloat);
}

std::optional<double> TryTextToFloat(std::string_view text)
{
    const std::optional<DecimalText> decimal = ScanDecimalText(text);
    if (!decimal) {
        return std::nullopt;
    }
    return DoubleOf(*decimal);
}

double TextToFloat(std::string_view text)
{
    return OrThrow(TryTextToFloat(text), text, kNotAFloat);
}

std::optional<Money> TryStrToCurr(std::string_view text)
{
    return Money::TryParse(text);
}

Money StrToCurr(std::string_view text)
{
    return Money::Parse(text);
}

std::string IntToStr(std::int64_t value)
{
    return std::to_string(value);
}

std::string IntToHex(std::uint64_t value, int digits)
{
    // 64 bits make at most 16 hexadecimal digits, so the buffer suffices and to_chars cannot fail.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    std::string out(buffer, end);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'a' ? c - 32 : c; });
    if (static_cast<int>(out.size()) < digits) {
        out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
    }
    return out;
}

std::optional<std::int64_t> TryStrToInt64(std::string_view text)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // from_chars does not know these prefixes, so they are removed and only choose the base. The
    // sign comes before them: "-$10" gives -16.
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // Refuses a bare sign or prefix, and a second sign as in "$-5".
    if (text.empty() || text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative side reaches one further, to 2^63. Full-width hexadecimal does not wrap:
    // "$FFFFFFFFFFFFFFFF" is refused, not read as -1.
    if (magnitude > kMax + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    // Negated while still unsigned, because 2^63 has no positive int64 to negate.
    return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::int64_t StrToInt64(std::string_view text)
{
    return OrThrow(TryStrToInt64(text), text, kNotAnInteger);
}

std::optional<int> TryStrToInt(std::string_view text)
{
    const std::optional<std::int64_t> value = TryStrToInt64(text);
    // The wider value is checked before the cast, so "$FFFFFFFF", 4294967295, is refused where int
    // has 32 bits.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

int StrToInt(std::string_view text)
{
    return OrThrow(TryStrToInt(text), text, kNotAnInteger);
}

} // namespace ardela::foundation
