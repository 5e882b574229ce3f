/*
 * Encodes text values for a line-based format and decodes them on reading. A value that would not
 * upset the parser is stored plain; otherwise it gets the prefix and its critical characters
 * become hex codes. Decoding looks only at the prefix and the codes, so it needs no marker list.
 */
#include "foundation/serialisation/bloque_value_escape.h"

#include <algorithm>
#include <string_view>

namespace ardela::foundation {

namespace {

constexpr std::string_view kPrefix(kProtectedValuePrefix);
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Escaping the first character is enough to break a marker: with "//", every "/" is written "%2F".
// "%" is listed because it opens a code.
std::string EscapedCharacters(const TStrings& commentMarkers)
{
    std::string escaped = "%\r\n";
    for (const std::string& marker : commentMarkers) {
        if (!marker.empty()) {
            escaped += marker.front();
        }
    }
    return escaped;
}

bool NeedsProtection(std::string_view value, const TStrings& commentMarkers)
{
    // A value that itself starts with the prefix is encoded too, or reading would take it for an
    // encoded one.
    if (value.substr(0, kPrefix.size()) == kPrefix || value.find_first_of("\r\n") != std::string_view::npos) {
        return true;
    }
    return std::any_of(commentMarkers.begin(), commentMarkers.end(), [&](const std::string& marker) {
        return !marker.empty() && value.find(marker) != std::string_view::npos;
    });
}

std::string_view TrimBlanksAndControls(std::string_view text)
{
    const auto blank = [](unsigned char c) { return c <= ' '; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

int HexValue(char c)
{
    const char* digit = std::find(std::begin(kHexDigits), std::end(kHexDigits) - 1, c);
    return digit == std::end(kHexDigits) - 1 ? -1 : static_cast<int>(digit - kHexDigits);
}

} // namespace

std::string ProtectValue(const std::string& value, const TStrings& commentMarkers)
{
    const std::string_view trimmed = TrimBlanksAndControls(value);
    if (!NeedsProtection(trimmed, commentMarkers)) {
        return value;
    }
    const std::string escaped = EscapedCharacters(commentMarkers);
    std::string stored(kPrefix);
    for (const char c : trimmed) {
        if (escaped.find(c) == std::string::npos) {
            stored += c;
            continue;
        }
        // Unsigned, so that a byte from 0x80 up cannot give a negative index. ";" is 0x3B, so
        // "a;b" is stored as "%%BF%a%3Bb".
        const auto byte = static_cast<unsigned char>(c);
        stored += '%';
        stored += kHexDigits[byte >> 4];
        stored += kHexDigits[byte & 0x0F];
    }
    return stored;
}

// A "%" that is not followed by two hex digits is kept as it is.
std::string UnprotectValue(const std::string& stored)
{
    if (stored.compare(0, kPrefix.size(), kPrefix) != 0) {
        return stored;
    }
    std::string value;
    for (std::size_t i = kPrefix.size(); i < stored.size(); ++i) {
        // Both digits have to lie inside the text before they are looked at. HexValue knows
        // upper-case digits only, so "%3b" stays as it is.
        const int high = stored[i] == '%' && i + 2 < stored.size() ? HexValue(stored[i + 1]) : -1;
        const int low = high < 0 ? -1 : HexValue(stored[i + 2]);
        if (low < 0) {
            value += stored[i];
            continue;
        }
        value += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return value;
}

} // namespace ardela::foundation
