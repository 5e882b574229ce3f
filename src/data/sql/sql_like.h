#pragma once

#include <string>
#include <string_view>

namespace ardela::data {

// The escape clause that goes with every pattern made by EscapeLikePattern.
inline constexpr const char* kLikeEscapeClause = " ESCAPE '\\'";

// A text as a LIKE pattern that matches only itself (with kLikeEscapeClause): data never acts as
// a wildcard.
std::string EscapeLikePattern(std::string_view text);

} // namespace ardela::data
