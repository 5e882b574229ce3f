#include "extended_float.h"

#include <bit>
#include <cmath>
#include <limits>

namespace ardela::foundation {
namespace {

constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;
constexpr std::uint64_t kDoubleFractionMask = (std::uint64_t{1} << 52) - 1;

ExtendedBytes Pack(bool negative, std::uint16_t exponent, std::uint64_t mantissa)
{
    ExtendedBytes bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    }
    const std::uint16_t signAndExponent = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent);
    bytes[8] = static_cast<std::uint8_t>(signAndExponent);
    bytes[9] = static_cast<std::uint8_t>(signAndExponent >> 8);
    return bytes;
}

} // namespace

ExtendedBytes DoubleToExtended(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & kDoubleFractionMask;

    if (exponent == 0x7FF) { // infinity keeps a zero fraction, a NaN keeps its payload
        return Pack(negative, 0x7FFF, (std::uint64_t{1} << 63) | (fraction << 11));
    }
    if (exponent == 0 && fraction == 0) {
        return Pack(negative, 0, 0);
    }
    if (exponent == 0) {
        // A subnormal double is a normal extended: shift its highest set bit to the integer bit.
        const int shift = std::countl_zero(fraction);
        const int unbiased = -kDoubleBias + 1 - (shift - 11);
        return Pack(negative, static_cast<std::uint16_t>(unbiased + kExtendedBias), fraction << shift);
    }
    const int unbiased = exponent - kDoubleBias;
    return Pack(negative, static_cast<std::uint16_t>(unbiased + kExtendedBias),
                (std::uint64_t{1} << 63) | (fraction << 11));
}

double ExtendedToDouble(const ExtendedBytes& bytes)
{
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i) {
        mantissa = (mantissa << 8) | bytes[i];
    }
    const int signAndExponent = bytes[8] | (bytes[9] << 8);
    const bool negative = (signAndExponent & 0x8000) != 0;
    const int exponent = signAndExponent & 0x7FFF;
    const double sign = negative ? -1.0 : 1.0;

    if (exponent == 0x7FFF) {
        if ((mantissa << 1) == 0) {
            return sign * std::numeric_limits<double>::infinity();
        }
        const std::uint64_t payload = (mantissa >> 11) & kDoubleFractionMask;
        const std::uint64_t nan = (std::uint64_t{negative} << 63) | (std::uint64_t{0x7FF} << 52) |
                                  (payload == 0 ? std::uint64_t{1} << 51 : payload);
        return std::bit_cast<double>(nan);
    }
    if (mantissa == 0) {
        return sign * 0.0;
    }

    // value = mantissa * 2^(e - bias - 63), e being 1 for the denormal encoding.
    const int leading = std::countl_zero(mantissa);
    mantissa <<= leading;
    const int unbiased = (exponent == 0 ? 1 : exponent) - kExtendedBias - leading;

    // Keep 53 bits for a normal double, fewer for a subnormal one; round the dropped ones.
    int droppedBits = 11;
    if (unbiased < 1 - kDoubleBias) {
        droppedBits += (1 - kDoubleBias) - unbiased;
    }
    if (droppedBits > 64) {
        return sign * 0.0;
    }
    std::uint64_t kept = droppedBits == 64 ? 0 : mantissa >> droppedBits;
    const std::uint64_t rest = droppedBits == 64 ? mantissa : mantissa << (64 - droppedBits);
    const std::uint64_t half = std::uint64_t{1} << 63;
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        ++kept;
    }

    // ldexp is exact here: kept fits in 54 bits and the result is a representable double or a
    // correctly overflowing infinity.
    const int scale = unbiased - 63 + droppedBits;
    return sign * std::ldexp(static_cast<double>(kept), scale);
}

} // namespace ardela::foundation
