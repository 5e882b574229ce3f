#pragma once

#include "foundation/core/format_settings.h"
#include "foundation/core/money.h"

#include <string_view>

// Short forms for tests over amounts and texts.
namespace ardela::testing {

inline const foundation::TFormatSettings& Fr()
{
    return foundation::FrenchFormatSettings();
}

// An amount written as text: M("12,50").
inline foundation::Money M(std::string_view text)
{
    return foundation::Money::Parse(text);
}

} // namespace ardela::testing
