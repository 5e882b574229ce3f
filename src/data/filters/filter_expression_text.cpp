/*
 * Compares and matches UTF-8 texts character by character, with optional lower-casing of Latin
 * letters below U+0180. NextCharacter does the decoding and folding for every comparison, so
 * texts, prefixes and patterns follow the same rules. FilterCharacters decodes a pattern or prefix
 * once, and the texts are then decoded on the fly against it without a copy. FilterLikePattern
 * sorts a pattern by shape when built, so that Matches can use a plain comparison or a prefix test
 * and keep the backtracking walk for the rest. Both sides must be folded with the same flag.
 */
#include "data/filters/filter_expression_text.h"

#include <array>

namespace ardela::data {

namespace {

// Marks an invalid byte so that it can never equal a real character.
constexpr char32_t kInvalidByteBase = 0x110000;

constexpr char32_t LowerCase(char32_t c)
{
    if (c >= U'A' && c <= U'Z') {
        return c + 0x20;
    }
    // Latin-1 capitals lie 0x20 below their small letters: É (0xC9) gives é (0xE9). 0xD7 is the
    // multiplication sign, and ß (0xDF) stays outside the range.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        return c + 0x20;
    }
    if (c == 0x178) {
        // The small form of Ÿ lies in Latin-1, away from its capital, so neither the offset above
        // nor the pairs below cover it.
        return 0xFF;
    }
    // Latin Extended-A: pairs upper/lower, upper on even code points except in two runs.
    const bool evenUpperRun =
        (c >= 0x100 && c <= 0x137 && c != 0x130 && c != 0x131) || (c >= 0x14A && c <= 0x177);
    // The parity flips between runs: 0x100 folds to 0x101, but 0x139 folds to 0x13A. The dotted
    // capital I (0x130) and dotless small i (0x131) are not a pair and stay as they are.
    const bool oddUpperRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenUpperRun && c % 2 == 0) || (oddUpperRun && c % 2 == 1)) {
        return c + 1;
    }
    return c;
}

// Every letter that folds lies below U+0180.
constexpr std::size_t kFoldedRange = 0x180;
constexpr auto kLowerCase = [] {
    std::array<char32_t, kFoldedRange> table{};
    for (std::size_t c = 0; c < kFoldedRange; ++c) {
        table[c] = LowerCase(static_cast<char32_t>(c));
    }
    return table;
}();

char32_t Folded(char32_t c)
{
    return c < kFoldedRange ? kLowerCase[c] : c;
}

// The length of the UTF-8 sequence that starts with this byte, 0 when it starts none.
int SequenceLength(unsigned char lead)
{
    // C0 and C1 could only start overlong forms of ASCII, and leads above F4 would pass U+10FFFF.
    // Continuation bytes start no sequence either, so these all give 0.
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

// The character of a sequence of two bytes or more; 0 when the sequence is cut or broken.
char32_t DecodeSequence(std::string_view text, std::size_t pos, int length)
{
    if (pos + length > text.size()) {
        return 0;
    }
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For é, C3 A9: C3 & 1F = 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t c = static_cast<unsigned char>(text[pos]) & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

// The character at `pos` (folded when asked), `pos` moved past it. An ASCII byte is always a
// character of its own, which keeps the common case to one test.
inline char32_t NextCharacter(std::string_view text, std::size_t& pos, bool foldCase)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return foldCase ? kLowerCase[lead] : lead;
    }
    const int length = SequenceLength(lead);
    const char32_t c = length == 0 ? 0 : DecodeSequence(text, pos, length);
    // 0 can safely mean failure here because a real NUL took the ASCII branch. One byte is
    // skipped, not the whole sequence, so the bytes after it are decoded afresh. The byte FF
    // becomes 0x1100FF and equals just another FF.
    if (c == 0) {
        ++pos;
        return kInvalidByteBase + lead;
    }
    pos += static_cast<std::size_t>(length);
    return foldCase ? Folded(c) : c;
}

bool IsAnyRun(char32_t c)
{
    return c == U'%' || c == U'*';
}

bool IsOneCharacter(char32_t c)
{
    return c == U'_' || c == U'?';
}

// Greedy walk that goes back to the last "any run" on a mismatch: linear in practice, at worst
// text length × pattern length.
bool MatchesGeneral(std::string_view s, std::u32string_view p, bool foldCase)
{
    std::size_t si = 0;
    std::size_t pi = 0;
    std::size_t starPattern = std::u32string::npos;
    std::size_t starText = 0;
    while (si < s.size()) {
        // Tested before the literal comparison, so that a "*" in the text is not paired with the
        // pattern's "*" as an ordinary character.
        if (pi < p.size() && IsAnyRun(p[pi])) {
            starPattern = pi++;
            starText = si;
            continue;
        }
        std::size_t next = si;
        const char32_t c = NextCharacter(s, next, foldCase);
        if (pi < p.size() && (IsOneCharacter(p[pi]) || p[pi] == c)) {
            ++pi;
            si = next;
        } else if (starPattern != std::u32string::npos) {
            // Lets the last run absorb one more character and retries after it. With "*ab" on
            // "aab", the first "a" matches, the second fails against "b", starText moves to 1, and
            // "ab" then matches.
            pi = starPattern + 1;
            NextCharacter(s, starText, foldCase);
            si = starText;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern may only be runs, which match nothing as
    // well.
    while (pi < p.size() && IsAnyRun(p[pi])) {
        ++pi;
    }
    return pi == p.size();
}

// The text against the characters: equivalent when they are its characters.
std::weak_ordering CompareWithCharacters(std::string_view text, std::u32string_view characters, bool foldCase)
{
    std::size_t pos = 0;
    for (const char32_t wanted : characters) {
        if (pos == text.size()) {
            return std::weak_ordering::less;
        }
        const char32_t c = NextCharacter(text, pos, foldCase);
        if (c != wanted) {
            return c < wanted ? std::weak_ordering::less : std::weak_ordering::greater;
        }
    }
    return pos == text.size() ? std::weak_ordering::equivalent : std::weak_ordering::greater;
}

} // namespace

std::u32string FilterCharacters(std::string_view text, bool foldCase)
{
    std::u32string characters;
    // A character takes at least one byte, so the byte count is enough room.
    characters.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        characters.push_back(NextCharacter(text, pos, foldCase));
    }
    return characters;
}

std::weak_ordering CompareFilterTexts(std::string_view a, std::string_view b, bool foldCase)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[j]);
        // Equal ASCII bytes are equal characters, folded or not. The shortcut stops at 0x80
        // because equal lead bytes may start different characters: é is C3 A9 and è is C3 A8.
        if (x == y && x < 0x80) {
            ++i;
            ++j;
            continue;
        }
        const char32_t cx = NextCharacter(a, i, foldCase);
        const char32_t cy = NextCharacter(b, j, foldCase);
        if (cx != cy) {
            // The order is that of the folded code points, not of a dictionary: "z" (0x7A) comes
            // before "é" (0xE9).
            return cx < cy ? std::weak_ordering::less : std::weak_ordering::greater;
        }
    }
    if (i == a.size()) {
        return j == b.size() ? std::weak_ordering::equivalent : std::weak_ordering::less;
    }
    return std::weak_ordering::greater;
}

FilterLikePattern::FilterLikePattern(std::string_view pattern, bool foldCase)
    : characters_(FilterCharacters(pattern, foldCase)), foldCase_(foldCase)
{
    std::size_t end = 0;
    while (end < characters_.size() && !IsAnyRun(characters_[end]) && !IsOneCharacter(characters_[end])) {
        ++end;
    }
    fixed_ = characters_.substr(0, end);
    std::size_t rest = end;
    while (rest < characters_.size() && IsAnyRun(characters_[rest])) {
        ++rest;
    }
    // "abc" is Exact, while "abc*" and "abc**" are Prefix, and "*" is a Prefix with empty fixed_
    // that matches any text. Exact is tested first because a pattern without wildcards meets both
    // conditions. Shapes such as "a*b" or "a?" are not assigned here.
    if (end == characters_.size()) {
        shape_ = Shape::Exact;
    } else if (rest == characters_.size()) {
        shape_ = Shape::Prefix;
    }
}

bool FilterLikePattern::Matches(std::string_view text) const
{
    switch (shape_) {
    case Shape::Exact:
        return CompareWithCharacters(text, fixed_, foldCase_) == 0;
    case Shape::Prefix:
        return StartsWithFilterCharacters(text, fixed_, foldCase_);
    case Shape::General:
        break;
    }
    return MatchesGeneral(text, characters_, foldCase_);
}

bool MatchesLikePattern(std::string_view text, std::string_view pattern, bool foldCase)
{
    // Decodes the pattern on every call; to test many texts against one pattern, keep a
    // FilterLikePattern.
    return FilterLikePattern(pattern, foldCase).Matches(text);
}

bool StartsWithFilterCharacters(std::string_view text, std::u32string_view prefix, bool foldCase)
{
    std::size_t pos = 0;
    // The prefix must already be folded when foldCase is set, since just the text is folded here.
    // An empty prefix matches any text, even an empty one.
    for (const char32_t wanted : prefix) {
        if (pos == text.size() || NextCharacter(text, pos, foldCase) != wanted) {
            return false;
        }
    }
    return true;
}

bool StartsWithFilterText(std::string_view text, std::string_view prefix, bool foldCase)
{
    return StartsWithFilterCharacters(text, FilterCharacters(prefix, foldCase), foldCase);
}

} // namespace ardela::data
