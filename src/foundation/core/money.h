#pragma once

#include "foundation/core/format_settings.h"
#include "foundation/errors/error.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ardela::foundation {

// An amount or a product that leaves the range of Money. Never wraps.
class EOverflow : public Error {
public:
    using Error::Error;
};

// How a result is brought to a coarser step.
enum class Rounding {
    HalfEvenToCent,          // ties to the even cent: 0.015 -> 0.02, 0.025 -> 0.02
    HalfAwayToCent,          // ties away from zero: 0.025 -> 0.03, -0.025 -> -0.03
    TruncateToCent,          // toward zero: 0.029 -> 0.02, -0.029 -> -0.02
    HalfEvenToTenThousandth, // only what storing into an amount does
};

// A division by zero.
class EZeroDivide : public Error {
public:
    using Error::Error;
};

// The fixed-point amount: a signed count of ten-thousandths, the range of int64
// (±922 337 203 685 477.5807). Sums are exact; every operation that would leave the range
// raises EOverflow.
class Money {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Money() = default;

    static constexpr Money FromRaw(std::int64_t tenThousandths) { return Money(tenThousandths); }
    static Money FromUnits(std::int64_t units);
    static Money FromCents(std::int64_t cents);
    // A real number stored as an amount: rounded to the ten-thousandth, ties to even.
    static Money FromDouble(double value);

    constexpr std::int64_t Raw() const { return raw_; }
    double ToDouble() const { return static_cast<double>(raw_) / kScale; }
    constexpr bool IsZero() const { return raw_ == 0; }
    constexpr bool IsNegative() const { return raw_ < 0; }

    Money operator-() const;
    Money& operator+=(Money other);
    Money& operator-=(Money other);
    Money& operator*=(std::int64_t factor);
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    friend Money operator*(Money a, std::int64_t factor) { return a *= factor; }
    friend Money operator*(std::int64_t factor, Money a) { return a *= factor; }
    friend constexpr bool operator==(Money a, Money b) = default;
    friend constexpr auto operator<=>(Money a, Money b) = default;
    // The ratio of two amounts (a percentage, a share); the divisor must not be zero.
    friend double operator/(Money a, Money b);

    Money Rounded(Rounding rounding) const;
    // Whether the amount has no digit beyond the cent.
    bool HasAtMostTwoDecimals() const { return raw_ % 100 == 0; }

    // The product, kept to the ten-thousandth first (as storing a real into an amount does), then
    // brought to the given rounding.
    Money Multiply(double factor, Rounding rounding) const;
    Money Divide(double divisor, Rounding rounding) const;
    // Exact division by a count (share of an amount in N parts): no real number involved.
    Money Divide(std::int64_t divisor, Rounding rounding) const;

    // Digits with "," or "." as decimal separator, optional sign and exponent, blanks around;
    // more than four decimals round to the ten-thousandth, ties to even.
    static Money Parse(std::string_view text); // EConvertError when not an amount
    static std::optional<Money> TryParse(std::string_view text);

    // The shortest text of the amount: "1234,5", "-0,25", "12" (no thousands separator).
    std::string ToString(const TFormatSettings& settings) const;
    // Fixed decimals (ties away from zero), with the thousands separator when asked:
    // "1 234,50".
    std::string ToFixed(int decimals, const TFormatSettings& settings, bool thousands = false) const;
    // The display form with the currency: "1 234,56 €", "-1 234,56 €" in French.
    std::string ToDisplayText(const TFormatSettings& settings) const;

private:
    explicit constexpr Money(std::int64_t raw) : raw_(raw) {}
    std::int64_t raw_ = 0;
};

} // namespace ardela::foundation
