/*
 * Checks the conversion between a double and the ten bytes of the x87 extended format. The bytes
 * run from the least significant: eight for the significand, whose leading 1 is written out, then
 * two for the exponent and the sign. Widening a double is exact, while narrowing has to round,
 * overflow to infinity or underflow to zero.
 */
#include "foundation/core/extended_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace ardela::foundation {
namespace {

// Fills the bytes in order and leaves those not given at zero. The list must not be longer than
// the ten bytes.
ExtendedBytes Bytes10(std::initializer_list<int> values)
{
    ExtendedBytes bytes{};
    std::size_t i = 0;
    for (int v : values) {
        bytes[i++] = static_cast<std::uint8_t>(v);
    }
    return bytes;
}

TEST(ExtendedFloat, KnownEncodings)
{
    // Each row is checked in both directions. The exponent is stored with 16383 added: 12.5 is
    // 1.5625 × 2^3, so its last two bytes hold 16386, or 0x4002, low byte first.
    const struct {
        double value;
        ExtendedBytes bytes;
    } cases[] = {
        {1.0, Bytes10({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})},
        {-2.0, Bytes10({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0})},
        {0.5, Bytes10({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x3F})},
        {12.5, Bytes10({0, 0, 0, 0, 0, 0, 0, 0xC8, 0x02, 0x40})},
        {0.0, Bytes10({0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {std::numeric_limits<double>::infinity(), Bytes10({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F})},
        // The smallest subnormal double, 2^-1074, is a normal extended.
        {std::numeric_limits<double>::denorm_min(), Bytes10({0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DoubleToExtended(c.value), c.bytes) << c.value;
        EXPECT_EQ(ExtendedToDouble(c.bytes), c.value) << c.value;
    }
    // Zero and minus zero compare equal, so only the sign bit can show that the sign survived.
    EXPECT_TRUE(std::signbit(ExtendedToDouble(Bytes10({0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}))));
    // A NaN differs even from itself, so it cannot go in the table.
    EXPECT_TRUE(std::isnan(ExtendedToDouble(DoubleToExtended(std::numeric_limits<double>::quiet_NaN()))));
}

TEST(ExtendedFloat, EveryDoubleRoundTrips)
{
    // Includes subnormals and both ends of the normal range, where the exponent needs special
    // handling.
    const double values[] = {0.1,
                             -1.0 / 3,
                             45000.75,
                             1e300,
                             -1e-300,
                             2.2250738585072014e-308,
                             4.9e-322,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min()};
    for (double value : values) {
        EXPECT_EQ(ExtendedToDouble(DoubleToExtended(value)), value) << value;
    }
}

// An extended has 64 significant bits and a double 53, so the last 11 decide the rounding.
TEST(ExtendedFloat, RoundsExtraPrecisionToNearestEven)
{
    // 1 + 2^-53 is halfway between 1 and the next double: ties to even give 1.
    EXPECT_EQ(ExtendedToDouble(Bytes10({0, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})), 1.0);
    // 1 + 3 × 2^-53 is halfway too, the even neighbour being 1 + 2^-51.
    EXPECT_EQ(ExtendedToDouble(Bytes10({0, 0x0C, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})),
              1.0 + std::ldexp(1.0, -51));
    // Just above halfway rounds up.
    EXPECT_EQ(ExtendedToDouble(Bytes10({1, 0x04, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})),
              1.0 + std::ldexp(1.0, -52));
    // Past the double range.
    EXPECT_EQ(ExtendedToDouble(Bytes10({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x43})),
              std::numeric_limits<double>::infinity());
    // The exponent field is 1, so the value is 2^-16382, far below the smallest double, 2^-1074.
    EXPECT_EQ(ExtendedToDouble(Bytes10({0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0x00})), 0.0);
}

TEST(ExtendedFloat, AgreesWithTheHardwareWhereLongDoubleIsExtended)
{
    // 64 significant bits identify the x87 type. Elsewhere long double has another layout and its
    // bytes would mean nothing here.
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "long double is not the x87 extended type here";
    } else {
        // These reach past the double range on both sides and into the subnormals: 3e-324 is more
        // than half of the smallest one, so it rounds up to it and not to zero.
        const long double values[] = {1.0L / 3, 1e-4000L, 1e4000L, 0.1L, -123456789.123456789L,
                                      1e-310L,  3e-324L};
        for (long double value : values) {
            ExtendedBytes bytes{};
            // Only ten bytes are copied, because a long double usually occupies more and the rest
            // is padding.
            std::memcpy(bytes.data(), &value, bytes.size());
            EXPECT_EQ(ExtendedToDouble(bytes), static_cast<double>(value));
        }
    }
}

} // namespace
} // namespace ardela::foundation
