#include "data/filters/filter_expression_text.h"

#include <algorithm>

namespace ardela::data {

namespace {

// Marks an invalid byte so that it can never equal a real character.
constexpr char32_t kInvalidByteBase = 0x110000;

char32_t LowerCase(char32_t c)
{
    if (c >= U'A' && c <= U'Z') {
        return c + 0x20;
    }
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return c + 0x20;
    }
    if (c == 0x178) {
        return 0xFF;
    }
    // Latin Extended-A: pairs upper/lower, upper on even code points except in two runs.
    const bool evenUpperRun =
        (c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131) || (c >= 0x14A && c <= 0x177);
    const bool oddUpperRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenUpperRun && c % 2 == 0) || (oddUpperRun && c % 2 == 1)) {
        return c + 1;
    }
    return c;
}

// The length of the UTF-8 sequence that starts with this byte, 0 when it starts none.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

char32_t DecodeSequence(std::string_view text, std::size_t pos, int length)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (length == 1) {
        return lead;
    }
    if (pos + length > text.size()) {
        return 0;
    }
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

} // namespace

std::u32string FilterCharacters(std::string_view text, bool foldCase)
{
    std::u32string characters;
    characters.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        const int length = SequenceLength(lead);
        const char32_t c = length == 0 ? 0 : DecodeSequence(text, pos, length);
        if (c == 0 && lead != 0) {
            characters.push_back(kInvalidByteBase + lead);
            ++pos;
            continue;
        }
        characters.push_back(foldCase ? LowerCase(c) : c);
        pos += length;
    }
    return characters;
}

std::weak_ordering CompareFilterTexts(std::string_view a, std::string_view b, bool foldCase)
{
    const std::u32string x = FilterCharacters(a, foldCase);
    const std::u32string y = FilterCharacters(b, foldCase);
    return std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
}

bool MatchesLikePattern(std::string_view text, std::string_view pattern, bool foldCase)
{
    const std::u32string s = FilterCharacters(text, foldCase);
    const std::u32string p = FilterCharacters(pattern, foldCase);
    // Greedy walk that goes back to the last "any run" on a mismatch: linear in practice, at
    // worst text length × pattern length.
    std::size_t si = 0, pi = 0;
    std::size_t starPattern = std::u32string::npos, starText = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == U'%' || p[pi] == U'*')) {
            starPattern = pi++;
            starText = si;
        } else if (pi < p.size() && (p[pi] == U'_' || p[pi] == U'?' || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (starPattern != std::u32string::npos) {
            pi = starPattern + 1;
            si = ++starText;
        } else {
            return false;
        }
    }
    while (pi < p.size() && (p[pi] == U'%' || p[pi] == U'*')) {
        ++pi;
    }
    return pi == p.size();
}

bool StartsWithFilterText(std::string_view text, std::string_view prefix, bool foldCase)
{
    const std::u32string s = FilterCharacters(text, foldCase);
    const std::u32string p = FilterCharacters(prefix, foldCase);
    return s.starts_with(p);
}

} // namespace ardela::data
