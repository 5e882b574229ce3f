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

// The text without its leading and trailing spaces and tabs: a line break or another control
// character at an edge is kept (values of lists and stored settings).
inline std::string TrimBlancs(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

} // namespace ardela::foundation
