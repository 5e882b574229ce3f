/*
 * Changes and compares the case of ASCII letters byte by byte; the bytes of a multi-byte UTF-8
 * character are all 0x80 or above, so they pass through untouched. When accents must go, Majuscule
 * first runs the text through ToAscii, which decodes it to UTF-16 units and asks AsciiForm for a
 * replacement of each unit outside ASCII.
 */
#include "foundation/text/text_case.h"

#include "foundation/text/text_codec.h"

#include <algorithm>

namespace ardela::foundation {

namespace {

// ASCII forms of the Latin-1 letters U+00C0 to U+00FF, "?" where there is none (× and ÷).
constexpr std::string_view kLatin1Letters[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",  // C0-CF
    "D", "N", "O", "O", "O", "O", "O",  "?", "O", "U", "U", "U", "U", "Y", "?", "ss", // D0-DF
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",  // E0-EF
    "d", "n", "o", "o", "o", "o", "o",  "?", "o", "u", "u", "u", "u", "y", "?", "y",  // F0-FF
};

std::string_view AsciiForm(char32_t codePoint)
{
    if (codePoint >= 0xC0 && codePoint <= 0xFF) {
        // U+00E9 (é) gives index 0x29, the tenth entry of the E0 row: "e".
        return kLatin1Letters[codePoint - 0xC0];
    }
    switch (codePoint) {
    case 0xA0:
        return " ";
    case 0x152:
        return "OE";
    case 0x153:
        return "oe";
    case 0x178:
        return "Y";
    default:
        return "?";
    }
}

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

std::string ToAscii(std::string_view text)
{
    const std::u16string units = Utf8ToUtf16(text);
    std::string ascii;
    ascii.reserve(units.size());
    for (std::size_t pos = 0; pos < units.size(); ++pos) {
        const char16_t unit = units[pos];
        if (unit < 0x80) {
            ascii += static_cast<char>(unit);
        } else if (IsHighSurrogate(unit)) {
            // A character beyond the basic plane: one "?" for the pair.
            ascii += '?';
            // Utf8ToUtf16 writes surrogates only in pairs, so the low half is sure to follow; left
            // in place it would reach AsciiForm and add a second "?".
            ++pos;
        } else {
            ascii += AsciiForm(unit);
        }
    }
    return ascii;
}

} // namespace

std::string Majuscule(std::string_view texte, bool sansAccent)
{
    // Accents go before the case changes, because AsciiForm keeps lower case: "ß" gives "ss",
    // which the loop then makes "SS".
    std::string result = sansAccent ? ToAscii(texte) : std::string(texte);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

bool SameText(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of `b` as `a` has,
    // and would run past the end of a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string Minuscule(std::string_view texte)
{
    std::string resultat(texte);
    std::transform(resultat.begin(), resultat.end(), resultat.begin(), LowerAscii);
    return resultat;
}

} // namespace ardela::foundation
