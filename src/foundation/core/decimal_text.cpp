/*
 * Turns text, doubles and scaled integers into decimal digits with a power-of-ten exponent, then
 * rounds those digits and cuts them for writing. The three producers strip zeros at both ends,
 * folding trailing ones into the exponent, and the later steps work on that form. IntegerDigits
 * and FractionDigits split the digits at PointPosition() and never round, so RoundHalfAway has to
 * run first when the excess digits must count.
 */
#include "foundation/core/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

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

// The result is a view into the caller's characters, so it lives no longer than they do.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// For "-0012,50" the digits gathered are "1250" with two after the separator, so the exponent is
// -2; folding the last zero leaves "125" and -1, that is -12.5.
std::optional<DecimalText> ScanDecimalText(std::string_view text, bool allowExponent)
{
    text = TrimBlanks(text);
    DecimalText result;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i++] == '-';
    }
    bool anyDigit = false;
    bool inFraction = false;
    int fractionDigits = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            anyDigit = true;
            // A leading zero is dropped here but still counted below when it follows the
            // separator: "0,05" keeps "5" with exponent -2.
            if (!(c == '0' && result.digits.empty())) {
                result.digits += c;
            }
            if (inFraction) {
                ++fractionDigits;
            }
        } else if ((c == ',' || c == '.') && !inFraction) {
            // A second separator ends the loop and then fails the end-of-text test, so "1.234,5"
            // is refused rather than read as grouped thousands.
            inFraction = true;
        } else {
            break;
        }
    }
    // Digits on one side of the separator are enough: "5," and ",5" pass, a lone sign or separator
    // does not.
    if (!anyDigit) {
        return std::nullopt;
    }
    int exponent = 0;
    if (i < text.size() && allowExponent && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i++] == '-';
        }
        const std::size_t firstDigit = i;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            // The value before each step is at most the cap, so the product stays near one million
            // and fits an int.
            exponent = std::min(kExponentCap, exponent * 10 + (text[i] - '0'));
        }
        if (i == firstDigit) {
            return std::nullopt;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // Fraction digits that were leading zeros were not kept but still scale the value.
    result.exponent = exponent - fractionDigits;
    // Trailing zeros carry no value: fold them into the exponent.
    while (!result.digits.empty() && result.digits.back() == '0') {
        result.digits.pop_back();
        ++result.exponent;
    }
    // Zero must have a single exponent, whatever was written: "0,00" and "0e5" both end with 0.
    if (result.digits.empty()) {
        result.exponent = 0;
    }
    return result;
}

// The count runs from the right: with 7 digits, separators go before indexes 1 and 4, as in 1 234
// 567. A sign must be added afterwards, since it would be counted as a digit.
std::string GroupThousands(std::string_view integerDigits, char separator)
{
    std::string out;
    out.reserve(integerDigits.size() + integerDigits.size() / 3);
    for (std::size_t i = 0; i < integerDigits.size(); ++i) {
        if (i > 0 && (integerDigits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += integerDigits[i];
    }
    return out;
}

namespace {

void Normalize(DecimalText& number)
{
    // Removing leading zeros leaves the exponent alone because it is tied to the last digit. With
    // no nonzero digit the search gives npos, which the min turns into erasing everything.
    const std::size_t first = number.digits.find_first_not_of('0');
    number.digits.erase(0, std::min(first, number.digits.size()));
    while (!number.digits.empty() && number.digits.back() == '0') {
        number.digits.pop_back();
        ++number.exponent;
    }
    if (number.digits.empty()) {
        number.exponent = 0;
        number.negative = false;
    }
}

} // namespace

DecimalText DigitsOfDouble(double value, int precision)
{
    DecimalText result;
    // Infinities and NaN come back as zero, so a caller that must tell them apart tests before
    // calling.
    if (value == 0 || !std::isfinite(value)) {
        return result;
    }
    precision = std::clamp(precision, 1, 17);
    char buffer[64];
    // Scientific format counts the digits after the point, hence precision - 1. At most 17 digits
    // plus sign, point and exponent fit the buffer easily.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(end.ptr - buffer));
    const std::size_t e = text.find('e');
    result.negative = text.front() == '-';
    for (const char c : text.substr(0, e)) {
        if (IsDigit(c)) {
            result.digits += c;
        }
    }
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    // The printed exponent belongs to the first digit, ours to the last: 12.5 at precision 3
    // prints 1.25e+01, giving "125" and 1 - 3 + 1 = -1.
    result.exponent = exponent - static_cast<int>(result.digits.size()) + 1;
    Normalize(result);
    return result;
}

DecimalText DigitsOfScaled(long long count, int scaleDigits)
{
    DecimalText result;
    result.negative = count < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive
    // counterpart does not fit the signed type.
    const unsigned long long magnitude =
        count < 0 ? 0ULL - static_cast<unsigned long long>(count) : static_cast<unsigned long long>(count);
    result.digits = std::to_string(magnitude);
    result.exponent = -scaleDigits;
    Normalize(result);
    return result;
}

void RoundHalfAway(DecimalText& number, int fractionDigits)
{
    // The number of leading digits that survive. For 2.345 to two places it is 1 + 2 = 3, the next
    // digit is 5, and "234" becomes "235" with exponent -2.
    const int keep = number.PointPosition() + fractionDigits;
    if (keep >= static_cast<int>(number.digits.size())) {
        return;
    }
    // The first dropped place is a zero ahead of the digits, as for 0.0009 to two places, so the
    // result is zero. When keep is exactly 0 the first digit still decides: 0.006 gives 0.01.
    if (keep < 0) {
        number.digits.clear();
        Normalize(number);
        return;
    }
    const bool up = number.digits[static_cast<std::size_t>(keep)] >= '5';
    number.exponent += static_cast<int>(number.digits.size()) - keep;
    number.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9'; --i) {
            number.digits[static_cast<std::size_t>(i)] = '0';
        }
        if (i >= 0) {
            ++number.digits[static_cast<std::size_t>(i)];
        } else {
            // The carry ran past the first digit, as when 9.99 to one place turns "99" into "00"
            // and then "100".
            number.digits.insert(number.digits.begin(), '1');
        }
    }
    Normalize(number);
}

std::string IntegerDigits(const DecimalText& number)
{
    const int point = number.PointPosition();
    if (number.IsZero() || point <= 0) {
        return "0";
    }
    const auto size = static_cast<int>(number.digits.size());
    std::string out = number.digits.substr(0, static_cast<std::size_t>(std::min(point, size)));
    // A positive exponent stands for zeros missing from the digits: "125" with exponent 2 gives
    // 12500.
    out.append(static_cast<std::size_t>(std::max(0, number.exponent)), '0');
    return out;
}

std::string FractionDigits(const DecimalText& number, int decimals)
{
    std::string out;
    const int point = number.PointPosition();
    const auto size = static_cast<int>(number.digits.size());
    for (int i = 0; i < decimals; ++i) {
        // The index is negative for zeros between the point and the first digit: 0.05 has point
        // -1, so its first place is '0' and its second reads digit 0.
        const int index = point + i;
        out += index >= 0 && index < size ? number.digits[static_cast<std::size_t>(index)] : '0';
    }
    return out;
}

} // namespace ardela::foundation
