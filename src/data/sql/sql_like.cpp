/*
 * Puts a backslash before each %, _ and backslash: "50%_a" becomes "50\%\_a"; other characters
 * pass unchanged.
 */
#include "data/sql/sql_like.h"

namespace ardela::data {

std::string EscapeLikePattern(std::string_view text)
{
    std::string pattern;
    pattern.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '%' || c == '_') {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern;
}

} // namespace ardela::data
