#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace ardela::foundation {

// The text without its leading and trailing blanks and control characters (codes 0 to 32).
inline std::string Trim(std::string_view text)
{
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

} // namespace ardela::foundation
