#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ardela::foundation {

// A number read from text as exact decimal digits, before it becomes an amount or a double.
struct DecimalText {
    bool negative = false;
    std::string digits; // significant digits without leading zeros; empty for zero
    int exponent = 0;   // the value is digits × 10^exponent
};

// Reads blanks, an optional sign, digits with at most one decimal separator ("," or "."), an
// optional exponent ("E", optional sign, digits) and blanks. Nothing else is accepted.
std::optional<DecimalText> ScanDecimalText(std::string_view text, bool allowExponent = true);

// Text without its leading and trailing blanks (spaces, tabs, line ends).
std::string_view TrimBlanks(std::string_view text);

// Integer digits with a separator between each group of three from the right.
std::string GroupThousands(std::string_view integerDigits, char separator);

} // namespace ardela::foundation
