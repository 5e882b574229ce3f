/*
 * Compares two texts for equality with ASCII letters folded to lower case; other bytes, accented
 * letters included, must match exactly.
 */
#include "same_text.h"

#include <algorithm>

namespace ardela::foundation {
namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool SameText(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

} // namespace ardela::foundation
