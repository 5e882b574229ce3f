#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ardela::foundation {

// A number as exact decimal digits: read from text before it becomes an amount or a double, or
// taken from a number before it is written.
struct DecimalText {
    bool negative = false;
    std::string digits; // significant digits without leading or trailing zeros; empty for zero
    int exponent = 0;   // the value is digits × 10^exponent

    bool IsZero() const { return digits.empty(); }
    // How many digits stand before the decimal point (negative: zeros after it first).
    int PointPosition() const { return static_cast<int>(digits.size()) + exponent; }
};

// Reads blanks, an optional sign, digits with at most one decimal separator ("," or "."), an
// optional exponent ("E", optional sign, digits) and blanks. Nothing else is accepted.
std::optional<DecimalText> ScanDecimalText(std::string_view text, bool allowExponent = true);

// The digits of a double rounded to `precision` significant digits (1 to 17), ties to even on
// the binary value.
DecimalText DigitsOfDouble(double value, int precision);
// The exact digits of an integer count of 10^-scaleDigits (an amount is a count of 10^-4).
DecimalText DigitsOfScaled(long long count, int scaleDigits);
// Rounds half away from zero so that at most `fractionDigits` digits follow the point.
void RoundHalfAway(DecimalText& number, int fractionDigits);
// The integer digits ("0" when none), and the first `decimals` fraction digits padded with zeros.
std::string IntegerDigits(const DecimalText& number);
std::string FractionDigits(const DecimalText& number, int decimals);

// Text without its leading and trailing blanks (spaces, tabs, line ends).
std::string_view TrimBlanks(std::string_view text);

// Integer digits with a separator between each group of three from the right.
std::string GroupThousands(std::string_view integerDigits, char separator);

} // namespace ardela::foundation
