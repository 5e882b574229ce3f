/*
 * Does the arithmetic of fixed-point amounts in 128-bit integers and brings the stored result back
 * through a range check. Real results and parsed text are first rounded to a whole ten-thousandth,
 * ties to even, and a rounding to the cent may follow. Text output is handed to the layouts of
 * number_text, whose currency readers call back into the parser here.
 */
#include "foundation/core/money.h"

#include "foundation/core/decimal_text.h"
#include "foundation/core/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ardela::foundation {

namespace {

using Wide = __int128;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

[[noreturn]] void ThrowOverflow()
{
    throw EOverflow("Dépassement de capacité d'un montant");
}

[[noreturn]] void ThrowZeroDivide()
{
    throw EZeroDivide("Division d'un montant par zéro");
}

// The sum or product of two int64 values fits in 128 bits, so callers compute first and check
// here. The throw comes before the assignment, so a failed += leaves the amount unchanged.
std::int64_t Narrow(Wide value)
{
    if (value > kMax || value < kMin) {
        ThrowOverflow();
    }
    return static_cast<std::int64_t>(value);
}

enum class Tie { Even, AwayFromZero, Truncate };

// numerator / denominator rounded to an integer; the denominator is positive.
Wide DivideRounded(Wide numerator, Wide denominator, Tie tie)
{
    Wide quotient = numerator / denominator;
    const Wide remainder = numerator % denominator;
    if (remainder == 0 || tie == Tie::Truncate) {
        return quotient;
    }
    const Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
    // Twice the remainder is compared with the denominator to avoid fractions. For 0.025 to the
    // cent, 250 / 100 gives 2 remainder 50: a tie, so Even stays at 2 and AwayFromZero gives 3.
    const bool up =
        twice > denominator || (twice == denominator && (tie == Tie::AwayFromZero || quotient % 2 != 0));
    if (up) {
        // The sign is taken from the numerator because the quotient may be zero: -60 / 100 gives
        // 0, which must become -1.
        quotient += numerator < 0 ? -1 : 1;
    }
    return quotient;
}

Tie TieOf(Rounding rounding)
{
    switch (rounding) {
    case Rounding::HalfAwayToCent:
        return Tie::AwayFromZero;
    case Rounding::TruncateToCent:
        return Tie::Truncate;
    case Rounding::HalfEvenToCent:
    case Rounding::HalfEvenToTenThousandth:
        break;
    }
    return Tie::Even;
}

// The step of a rounding in ten-thousandths.
Wide StepOf(Rounding rounding)
{
    return rounding == Rounding::HalfEvenToTenThousandth ? 1 : 100;
}

// A real count of ten-thousandths brought to an integer, ties to even.
std::int64_t RoundRealRaw(long double raw)
{
    // Tested before the cast, since converting NaN or an infinity to an integer is undefined. The
    // upper bound is 2^63, already one too many, hence >=.
    if (!std::isfinite(raw) || raw >= 9223372036854775808.0L || raw < -9223372036854775808.0L) {
        ThrowOverflow();
    }
    // floor goes down for negatives too, so diff is never negative: -2.5 gives floor -3 and diff
    // 0.5, and the odd -3 moves up to the even -2.
    const long double floor = std::floor(raw);
    const long double diff = raw - floor;
    auto result = static_cast<Wide>(floor);
    if (diff > 0.5L || (diff == 0.5L && result % 2 != 0)) {
        ++result;
    }
    return Narrow(result);
}

Wide PowerOfTen(int exponent)
{
    Wide result = 1;
    for (int i = 0; i < exponent; ++i) {
        result *= 10;
    }
    return result;
}

std::optional<std::int64_t> RawOfDecimal(const DecimalText& decimal)
{
    constexpr int kMaxDigits = 19;
    const std::string& digits = decimal.digits;
    if (digits.empty()) {
        return 0;
    }
    // kept is the number of digits before the point once the value is counted in ten-thousandths.
    // For 12.34567, digits 1234567 and exponent -5 give shift -1 and kept 6: 123456 is read and
    // the dropped 7 rounds it to 123457, that is 12.3457.
    const long shift = static_cast<long>(decimal.exponent) + 4;
    const long kept = static_cast<long>(digits.size()) + shift;
    // Twenty digits exceed int64. Stopping here also bounds the loop and the power of ten, so
    // value cannot overflow 128 bits.
    if (kept > kMaxDigits) {
        return std::nullopt;
    }
    Wide value = 0;
    for (long i = 0; i < std::min<long>(kept, static_cast<long>(digits.size())); ++i) {
        value = value * 10 + (digits[static_cast<std::size_t>(i)] - '0');
    }
    // With kept below 0 the value is under a tenth of a ten-thousandth and stays 0; with kept at 0
    // the first digit can still round it up, so 0.00006 becomes 0.0001.
    if (shift > 0) {
        value *= PowerOfTen(static_cast<int>(shift));
    } else if (shift < 0 && kept >= 0) {
        // The dropped digits decide the rounding; digits hold no trailing zero, so anything after
        // the first dropped digit is non-zero.
        const int firstDropped = digits[static_cast<std::size_t>(kept)] - '0';
        const bool more = static_cast<long>(digits.size()) > kept + 1;
        if (firstDropped > 5 || (firstDropped == 5 && (more || value % 2 != 0))) {
            ++value;
        }
    }
    if (decimal.negative) {
        value = -value;
    }
    // Checked after the sign is applied, because the negative side reaches one further than the
    // positive.
    if (value > kMax || value < kMin) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

Money Money::FromUnits(std::int64_t units)
{
    return Money(Narrow(static_cast<Wide>(units) * kScale));
}

Money Money::FromCents(std::int64_t cents)
{
    return Money(Narrow(static_cast<Wide>(cents) * 100));
}

Money Money::FromDouble(double value)
{
    return Money(RoundRealRaw(static_cast<long double>(value) * kScale));
}

Money Money::operator-() const
{
    return Money(Narrow(-static_cast<Wide>(raw_)));
}

Money& Money::operator+=(Money other)
{
    raw_ = Narrow(static_cast<Wide>(raw_) + other.raw_);
    return *this;
}

Money& Money::operator-=(Money other)
{
    raw_ = Narrow(static_cast<Wide>(raw_) - other.raw_);
    return *this;
}

Money& Money::operator*=(std::int64_t factor)
{
    raw_ = Narrow(static_cast<Wide>(raw_) * factor);
    return *this;
}

double operator/(Money a, Money b)
{
    if (b.raw_ == 0) {
        ThrowZeroDivide();
    }
    return static_cast<double>(a.raw_) / static_cast<double>(b.raw_);
}

Money Money::Rounded(Rounding rounding) const
{
    const Wide step = StepOf(rounding);
    return Money(Narrow(DivideRounded(raw_, step, TieOf(rounding)) * step));
}

Money Money::Multiply(double factor, Rounding rounding) const
{
    // Two roundings in sequence: 0.01 times 1.4999 is 149.99 ten-thousandths, stored as 150, and
    // HalfEvenToCent takes that tie to 0.02 although the exact product is nearer 0.01.
    return Money(RoundRealRaw(static_cast<long double>(raw_) * factor)).Rounded(rounding);
}

Money Money::Divide(double divisor, Rounding rounding) const
{
    if (divisor == 0) {
        ThrowZeroDivide();
    }
    return Money(RoundRealRaw(static_cast<long double>(raw_) / divisor)).Rounded(rounding);
}

Money Money::Divide(std::int64_t divisor, Rounding rounding) const
{
    if (divisor == 0) {
        ThrowZeroDivide();
    }
    const Wide step = StepOf(rounding);
    Wide numerator = raw_;
    // With the step in the denominator there is a single rounding, straight to the target: 100.00
    // in 3 parts is 1000000 / 300, or 3333 cents. The sign then moves to the numerator, as
    // DivideRounded needs a positive denominator.
    Wide denominator = static_cast<Wide>(divisor) * step;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    return Money(Narrow(DivideRounded(numerator, denominator, TieOf(rounding)) * step));
}

std::optional<Money> Money::TryParse(std::string_view text)
{
    const std::optional<DecimalText> decimal = ScanDecimalText(text);
    if (!decimal) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> raw = RawOfDecimal(*decimal);
    if (!raw) {
        return std::nullopt;
    }
    return Money(*raw);
}

Money Money::Parse(std::string_view text)
{
    if (const std::optional<Money> amount = TryParse(text)) {
        return *amount;
    }
    throw EConvertError("'" + std::string(text) + "' n'est pas un montant correct");
}

std::string Money::ToString(const TFormatSettings& settings) const
{
    return CurrToStr(*this, settings);
}

std::string Money::ToFixed(int decimals, const TFormatSettings& settings, bool thousands) const
{
    return CurrToStrF(*this, thousands ? TFloatFormat::ffNumber : TFloatFormat::ffFixed, decimals, settings);
}

std::string Money::ToDisplayText(const TFormatSettings& settings) const
{
    return CurrToStrF(*this, TFloatFormat::ffCurrency, settings.CurrencyDecimals, settings);
}

} // namespace ardela::foundation
