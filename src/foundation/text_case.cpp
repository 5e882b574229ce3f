#include "foundation/text_case.h"

#include <cstdint>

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
    if (codePoint >= 0xC0 && codePoint <= 0xFF)
        return kLatin1Letters[codePoint - 0xC0];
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

// Decodes one UTF-8 sequence at `pos` and moves past it; an invalid sequence gives nothing
// (the caller writes "?") and moves past its first byte only.
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || pos + length > text.size()) {
        ++pos;
        return false;
    }
    codePoint = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[pos + k]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    pos += length;
    return true;
}

std::string ToAscii(std::string_view text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ascii += text[pos++];
            continue;
        }
        char32_t codePoint = 0;
        ascii += DecodeUtf8(text, pos, codePoint) ? AsciiForm(codePoint) : "?";
    }
    return ascii;
}

} // namespace

std::string Majuscule(std::string_view texte, bool sansAccent)
{
    std::string result = sansAccent ? ToAscii(texte) : std::string(texte);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

} // namespace ardela::foundation
