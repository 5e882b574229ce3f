/*
 * Turns number text into a sign, a digit string and a power of ten without going through floating
 * point, and groups integer digits. ScanDecimalText trims the text, then walks it once with a
 * single index through sign, digits and exponent; anything left unread makes the scan fail.
 */
#include "foundation/decimal_text.h"

#include <algorithm>

namespace ardela::foundation {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Exponents beyond this are out of every range we read; capping keeps the sum from overflowing.
constexpr int kExponentCap = 100000;

} // namespace

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<DecimalText> ScanDecimalText(std::string_view text, bool allowExponent)
{
    text = TrimBlanks(text);
    DecimalText result;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        result.negative = text[i++] == '-';
    bool anyDigit = false;
    bool inFraction = false;
    int fractionDigits = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            anyDigit = true;
            // Leading zeros are dropped even after the separator: "0.05" keeps "5", while
            // fractionDigits still reaches 2 and gives the exponent -2.
            if (!(c == '0' && result.digits.empty()))
                result.digits += c;
            if (inFraction)
                ++fractionDigits;
        } else if ((c == ',' || c == '.') && !inFraction) {
            // A second separator fails this test and ends the loop, so "1.234,5" is refused by the
            // end-of-text check.
            inFraction = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    int exponent = 0;
    if (i < text.size() && allowExponent && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        const std::size_t firstDigit = i;
        // Capping after each digit keeps the next step at 1000009 at most, which fits an int.
        for (; i < text.size() && IsDigit(text[i]); ++i)
            exponent = std::min(kExponentCap, exponent * 10 + (text[i] - '0'));
        if (i == firstDigit)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;
    // Fraction digits that were leading zeros were not kept but still scale the value.
    result.exponent = exponent - fractionDigits;
    // Trailing zeros carry no value: fold them into the exponent.
    while (!result.digits.empty() && result.digits.back() == '0') {
        // "12,50" arrives here as "1250" with exponent -2 and leaves as "125" with -1.
        result.digits.pop_back();
        ++result.exponent;
    }
    // Zero has one form, no digits and exponent 0, though "-0" keeps its negative flag.
    if (result.digits.empty())
        result.exponent = 0;
    return result;
}

std::string GroupThousands(std::string_view integerDigits, char separator)
{
    std::string out;
    out.reserve(integerDigits.size() + integerDigits.size() / 3);
    for (std::size_t i = 0; i < integerDigits.size(); ++i) {
        // The test counts the digits still to come: in "1234567" a separator goes in at i = 1 (6
        // left) and i = 4 (3 left).
        if (i > 0 && (integerDigits.size() - i) % 3 == 0)
            out += separator;
        out += integerDigits[i];
    }
    return out;
}

} // namespace ardela::foundation
