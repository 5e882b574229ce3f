#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ardela::foundation {

// A program version: major, minor, release, build.
using TVersion = std::array<std::uint16_t, 4>;

// Splits the text at "." into at most four decimal parts; missing parts are 0 and text after the
// fourth part is ignored; an empty text is 0.0.0.0. A part that is not a decimal number from 0 to
// 65535 (empty, signed, blank, letters) raises EConvertError: a wrong version must not pass for
// an older or newer one in an update or base-version check.
TVersion StrToVersion(std::string_view text);

constexpr TVersion EncodeVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t release,
                                 std::uint16_t build)
{
    return {major, minor, release, build};
}

// -1 when a is older than b, 1 when newer, 0 when equal.
int CompareVersion(const TVersion& a, const TVersion& b);

int CompareVersionStr(std::string_view a, std::string_view b);

} // namespace ardela::foundation
