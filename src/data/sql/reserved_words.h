#pragma once

#include <string>
#include <string_view>

namespace ardela::data {

// Whether the word is one of the reserved SQL words (case ignored).
bool IsReservedWord(std::string_view word);

} // namespace ardela::data
