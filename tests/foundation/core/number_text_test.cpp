#include "foundation/core/number_text.h"

#include "testing/foundation/core_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ardela::foundation {
namespace {

using ardela::testing::Fr;

TEST(NumberText, FloatToStrIsTheShortestOfFifteenDigits)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {12.5, "12,5"},
        {-0.25, "-0,25"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1,5E20"},
        {-2.5e-7, "-2,5E-7"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value, Fr()), c.text);
    }
}

TEST(NumberText, FloatLayouts)
{
    struct Case {
        double value;
        TFloatFormat format;
        int precision;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {1234.5678, TFloatFormat::ffFixed, 15, 2, "1234,57"},
        // 2.675 is 2.67499… in binary: brought to 15 digits first, it rounds up as the platform does.
        {2.675, TFloatFormat::ffFixed, 15, 2, "2,68"},
        {-0.004, TFloatFormat::ffFixed, 15, 2, "0,00"},
        {1234567.891, TFloatFormat::ffNumber, 15, 2, "1 234 567,89"},
        {-1234.5, TFloatFormat::ffCurrency, 15, 2, "-1 234,50 €"},
        {0.5, TFloatFormat::ffNumber, 15, 0, "1"},
        {1234.5678, TFloatFormat::ffExponent, 4, 2, "1,235E+03"},
        {-0.00012, TFloatFormat::ffExponent, 3, 0, "-1,20E-4"},
        {1e20, TFloatFormat::ffFixed, 15, 2, "1E20"},
        {1234.5678, TFloatFormat::ffGeneral, 6, 0, "1234,57"},
        {1234.5678, TFloatFormat::ffGeneral, 3, 2, "1,23E03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, Fr()), c.text);
    }
    EXPECT_EQ(CurrToStrF(Money::Parse("-922337203685477,5808"), TFloatFormat::ffNumber, 4, Fr()),
              "-922 337 203 685 477,5808");
    EXPECT_EQ(CurrToStr(Money::Parse("0,0001"), Fr()), "0,0001");
}

TEST(NumberText, StrToFloatFollowsTheSettingsSeparator)
{
    EXPECT_EQ(StrToFloat("12,5", Fr()), 12.5);
    EXPECT_EQ(StrToFloat(" -1,5E3 ", Fr()), -1500.0);
    EXPECT_FALSE(TryStrToFloat("12.5", Fr()).has_value());
    EXPECT_FALSE(TryStrToFloat("1 234,5", Fr()).has_value());
    EXPECT_FALSE(TryStrToFloat("", Fr()).has_value());
    EXPECT_FALSE(TryStrToFloat("1e999", Fr()).has_value());
    EXPECT_EQ(TryStrToFloat("1e-999", Fr()), 0.0);
    TFormatSettings dot = Fr();
    dot.DecimalSeparator = '.';
    EXPECT_EQ(StrToFloat("12.5", dot), 12.5);
    EXPECT_FALSE(TryStrToFloat("12,5", dot).has_value());
    try {
        StrToFloat("abc", Fr());
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' n'est pas une valeur à virgule flottante correcte");
    }
}

TEST(NumberText, TextToFloatTakesEitherSeparator)
{
    EXPECT_EQ(TextToFloat("12,5"), 12.5);
    EXPECT_EQ(TextToFloat("12.5"), 12.5);
    EXPECT_EQ(TextToFloat("0.1"), 0.1);
    EXPECT_THROW(TextToFloat("12,5.3"), EConvertError);
    EXPECT_EQ(StrToCurr("12.5"), Money::Parse("12,5"));
}

TEST(NumberText, Integers)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"42", 42},
        {" -42 ", -42},
        {"+7", 7},
        {"$FF", 255},
        {"0x1f", 31},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt},
        {"12a", std::nullopt},
        {"1,5", std::nullopt},
        {"", std::nullopt},
        {"--1", std::nullopt},
        {"-+1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TryStrToInt64(c.text), c.value);
    }
    EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<int>::min());
    EXPECT_THROW(StrToInt("2147483648"), EConvertError);
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
}

} // namespace
} // namespace ardela::foundation
