#pragma once

#include <array>
#include <cstdint>

namespace ardela::foundation {

// The 10-byte extended-precision float of x87 (little-endian: 64-bit mantissa with explicit
// integer bit, then sign and 15-bit exponent), converted bit by bit so that the result does not
// depend on what `long double` is on the building compiler.
using ExtendedBytes = std::array<std::uint8_t, 10>;

// Every double is exactly representable as an extended.
ExtendedBytes DoubleToExtended(double value);

// Rounds to nearest, ties to even; too large gives an infinity, too small a subnormal or zero.
double ExtendedToDouble(const ExtendedBytes& bytes);

} // namespace ardela::foundation
