/*
 * Checks Money, an amount held as a 64-bit count of ten-thousandths. Sums are exact, and an
 * operation that leaves the range throws instead of wrapping. Products, quotients and conversions
 * from double or text have to round, and Multiply, Divide and Rounded take the rounding as an
 * argument. The last tests cover reading amounts typed with either decimal separator and writing
 * them with given settings.
 */
#include "foundation/core/money.h"

#include "testing/foundation/core_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace ardela::foundation {
namespace {

using ardela::testing::Fr;
using ardela::testing::M;

TEST(Money, SumsAreExactWhereDoublesDrift)
{
    Money total;
    // Ten additions of 0.1 in doubles give 0.9999999999999999, not 1.
    for (int i = 0; i < 10; ++i) {
        total += M("0.1");
    }
    EXPECT_EQ(total, Money::FromUnits(1));
    EXPECT_EQ(M("0,1") + M("0,2"), M("0,3"));
    EXPECT_EQ(M("10") - M("0,01"), M("9,99"));
    EXPECT_EQ(M("1,25") * 3, M("3,75"));
    EXPECT_EQ(-M("1,25"), M("-1,25"));
    EXPECT_LT(M("-0,01"), Money());
}

TEST(Money, OverflowIsAnErrorNotAWrap)
{
    const Money max = Money::FromRaw(std::numeric_limits<std::int64_t>::max());
    const Money min = Money::FromRaw(std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(max + Money::FromRaw(1), EOverflow);
    EXPECT_THROW(min - Money::FromRaw(1), EOverflow);
    // The lowest value has no positive counterpart in 64 bits: its opposite would be one more than
    // the maximum.
    EXPECT_THROW(-min, EOverflow);
    EXPECT_THROW(max * 2, EOverflow);
    // Times 10000 this is 9223372036854780000, just above the maximum of 9223372036854775807. One
    // unit less fits, as the last line shows.
    EXPECT_THROW(Money::FromUnits(922337203685478), EOverflow);
    EXPECT_THROW(Money::FromDouble(1e300), EOverflow);
    EXPECT_THROW(max.Multiply(1.5, Rounding::HalfEvenToCent), EOverflow);
    EXPECT_THROW(Money::FromUnits(1).Divide(0.0, Rounding::HalfEvenToCent), EZeroDivide);
    // The explicit type selects the integer overload; a plain 0 would convert equally well to a
    // double and be ambiguous.
    EXPECT_THROW(Money::FromUnits(1).Divide(std::int64_t{0}, Rounding::HalfEvenToCent), EZeroDivide);
    EXPECT_EQ(Money::FromUnits(922337203685477).Raw(), 9223372036854770000);
}

struct RoundingCase {
    const char* amount;
    const char* halfEven;
    const char* halfAway;
    const char* truncated;
};

TEST(Money, NamedRoundingsToTheCent)
{
    // Ties are where the roundings part: 0,025 goes to the even cent 0,02 or away from zero to
    // 0,03. 0,0251 is past the tie, so both give 0,03. Truncation moves towards zero, for negative
    // amounts too.
    const RoundingCase cases[] = {
        {"0,005", "0", "0,01", "0"},           {"0,015", "0,02", "0,02", "0,01"},
        {"0,025", "0,02", "0,03", "0,02"},     {"0,0251", "0,03", "0,03", "0,02"},
        {"-0,025", "-0,02", "-0,03", "-0,02"}, {"-0,0249", "-0,02", "-0,02", "-0,02"},
        {"1,2399", "1,24", "1,24", "1,23"},    {"7,1", "7,1", "7,1", "7,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(M(c.amount).Rounded(Rounding::HalfEvenToCent), M(c.halfEven));
        EXPECT_EQ(M(c.amount).Rounded(Rounding::HalfAwayToCent), M(c.halfAway));
        EXPECT_EQ(M(c.amount).Rounded(Rounding::TruncateToCent), M(c.truncated));
    }
}

TEST(Money, TwoDecimalsCheck)
{
    // True when the raw count is a multiple of 100: 12,34 is 123400, while -0,0001 is -1.
    EXPECT_TRUE(M("12,34").HasAtMostTwoDecimals());
    EXPECT_TRUE(M("-12").HasAtMostTwoDecimals());
    EXPECT_FALSE(M("12,345").HasAtMostTwoDecimals());
    EXPECT_FALSE(M("-0,0001").HasAtMostTwoDecimals());
}

TEST(Money, ProductsKeepTheTenThousandthBeforeRounding)
{
    // 0.29 × 100 is 28.999… in doubles: truncating the raw product would lose a cent.
    EXPECT_EQ(M("0,29").Multiply(100, Rounding::TruncateToCent), M("29"));
    // The product is exactly 0.5555, which rounds to 0,56.
    EXPECT_EQ(M("10,10").Multiply(0.055, Rounding::HalfEvenToCent), M("0,56"));
    EXPECT_EQ(M("100").Multiply(0.2, Rounding::HalfAwayToCent), M("20"));
    // 0,05 × 0.5 is a tie at 0.025, so this line and the next tell the two roundings apart.
    EXPECT_EQ(M("0,05").Multiply(0.5, Rounding::HalfEvenToCent), M("0,02"));
    EXPECT_EQ(M("0,05").Multiply(0.5, Rounding::HalfAwayToCent), M("0,03"));
    EXPECT_EQ(M("100").Divide(6.55957, Rounding::HalfEvenToTenThousandth), M("15,2449"));
    EXPECT_EQ(M("100").Divide(3.0, Rounding::HalfEvenToCent), M("33,33"));
    // Dividing one amount by another gives a plain ratio, not an amount.
    EXPECT_NEAR(M("25") / M("200"), 0.125, 1e-15);
}

TEST(Money, ExactDivisionByACount)
{
    EXPECT_EQ(M("100").Divide(std::int64_t{3}, Rounding::TruncateToCent), M("33,33"));
    EXPECT_EQ(M("0,05").Divide(std::int64_t{2}, Rounding::HalfEvenToCent), M("0,02"));
    EXPECT_EQ(M("0,05").Divide(std::int64_t{2}, Rounding::HalfAwayToCent), M("0,03"));
    // A negative divisor flips the sign before rounding: -0.025 goes away from zero to -0,03.
    EXPECT_EQ(M("0,05").Divide(std::int64_t{-2}, Rounding::HalfAwayToCent), M("-0,03"));
    EXPECT_EQ(M("1").Divide(std::int64_t{3}, Rounding::HalfEvenToTenThousandth), M("0,3333"));
}

struct ParseCase {
    const char* text;
    std::int64_t raw;
};

TEST(Money, ParsesEitherDecimalSeparator)
{
    // raw counts ten-thousandths, so 1234,5 is 12345000. Further digits are rounded with ties to
    // even: 0,00005 is half a unit and gives 0, 0,00015 is one and a half and gives 2, and
    // -0,00025 gives -2. The last two rows are the exact ends of the range, which a detour through
    // a double would lose.
    const ParseCase cases[] = {
        {"1234,5", 12345000},
        {"1234.5", 12345000},
        {" -0,25 ", -2500},
        {"+3", 30000},
        {",5", 5000},
        {"5.", 50000},
        {"1E3", 10000000},
        {"1,5e-2", 150},
        {"0,00005", 0},
        {"0,00015", 2},
        {"0,000151", 2},
        {"-0,00025", -2},
        {"000012,3400", 123400},
        {"922337203685477,5807", std::numeric_limits<std::int64_t>::max()},
        {"-922337203685477,5808", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Money::Parse(c.text).Raw(), c.raw);
    }
}

TEST(Money, RefusesWhatIsNotAnAmount)
{
    // Spaces are allowed around the number but not inside it, and a thousands separator is
    // refused, so a displayed amount such as "1 234,56 €" does not read back. 922337203685477,5808
    // is one past the maximum, although its negative is accepted above.
    for (const char* text : {"", " ", "abc", "1,2,3", "1.234,56", "1 234", "12a", "--1", "1e", "€",
                             "922337203685477,5808", "1e20"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Money::TryParse(text).has_value());
        EXPECT_THROW(Money::Parse(text), EConvertError);
    }
    try {
        Money::Parse("abc");
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' n'est pas un montant correct");
    }
}

TEST(Money, Texts)
{
    struct Case {
        const char* amount;
        const char* shortest;
        const char* fixed2;
        const char* display;
    };
    // The shortest text keeps all significant decimals, while the other two round to cents with
    // ties away from zero: 0,005 shows as 0,01. An amount that rounds to zero loses its minus
    // sign, so -0,004 shows as 0,00.
    const Case cases[] = {
        {"1234,56", "1234,56", "1234,56", "1 234,56 €"},
        {"-1234,5", "-1234,5", "-1234,50", "-1 234,50 €"},
        {"1234567,891", "1234567,891", "1234567,89", "1 234 567,89 €"},
        {"0,005", "0,005", "0,01", "0,01 €"},
        {"-0,004", "-0,004", "0,00", "0,00 €"},
        {"12", "12", "12,00", "12,00 €"},
        {"0", "0", "0,00", "0,00 €"},
        {"-922337203685477,5808", "-922337203685477,5808", "-922337203685477,58",
         "-922 337 203 685 477,58 €"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(M(c.amount).ToString(Fr()), c.shortest);
        EXPECT_EQ(M(c.amount).ToFixed(2, Fr()), c.fixed2);
        EXPECT_EQ(M(c.amount).ToDisplayText(Fr()), c.display);
    }
    // The last argument turns on grouping by thousands. The tie at 1234,5 goes up to 1 235, where
    // ties to even would give 1 234.
    EXPECT_EQ(M("1234,5").ToFixed(0, Fr(), true), "1 235");
    TFormatSettings us = Fr();
    us.DecimalSeparator = '.';
    us.ThousandSeparator = ',';
    us.CurrencyString = "$";
    us.CurrencyFormat = 0;
    // Negative format 0 puts the amount in parentheses in place of a minus sign.
    us.NegCurrFormat = 0;
    EXPECT_EQ(M("-1234,5").ToDisplayText(us), "($1,234.50)");
    EXPECT_EQ(M("1234,5").ToDisplayText(us), "$1,234.50");
}

TEST(Money, FromDoubleRoundsToTheTenThousandth)
{
    // 0.1 has no exact double, yet rounding to the nearest ten-thousandth recovers 1000.
    EXPECT_EQ(Money::FromDouble(0.1).Raw(), 1000);
    EXPECT_EQ(Money::FromDouble(-2.00005).Raw(), -20000); // the double is just above -2.00005
    EXPECT_EQ(Money::FromDouble(1234.5).Raw(), 12345000);
    EXPECT_DOUBLE_EQ(M("1234,5678").ToDouble(), 1234.5678);
    EXPECT_EQ(Money::FromCents(-150), M("-1,5"));
}

} // namespace
} // namespace ardela::foundation
