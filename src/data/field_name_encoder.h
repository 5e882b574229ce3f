#pragma once

#include <string>
#include <string_view>

namespace ardela::data {

// Whether the word is one of the reserved SQL words (case ignored).
bool IsReservedWord(std::string_view word);

// The base letter of a code point up to U+00FF, '?' when it has no ASCII form.
char AsciiFold(char32_t codePoint);

} // namespace ardela::data
