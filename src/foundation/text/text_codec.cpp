/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, and finds, drops or writes byte-order
 * marks. What reads UTF-8 by character goes through NextCodePoint, mostly by way of
 * ForEachCodePoint, so one set of validity rules holds for the checks and the conversions.
 * AppendUtf8 is the way back, shared by the decoders. DecodeText and EncodeText choose the
 * conversion from a TextEncoding, and DecodeTextFileBytes sets DetectBom before DecodeText.
 * Invalid input does not stop a conversion: a replacement character takes its place.
 */
#include "foundation/text/text_codec.h"

#include <algorithm>
#include <array>

namespace ardela::foundation {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 0x80-0x9F; the five undefined bytes keep their C1 code points, as Windows does.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The code point at `i`, advancing past it; nullopt (advancing one byte) for an invalid sequence:
// overlong forms, surrogates and values above U+10FFFF are invalid.
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i)
{
    // Where char is signed, bytes from 0x80 up would be negative and fail the range tests below,
    // hence the unsigned cast.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    // The smallest code point that needs the chosen length; a lower result is an overlong form.
    char32_t min = 0;
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only open overlong forms of
    // ASCII, so neither can lead and both end in the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        ++i;
        return std::nullopt;
    }
    // This must come before the loop, which reads up to `length` bytes without a bounds check. A
    // sequence cut off by the end of the text is given up byte by byte: E2 82 at the end counts as
    // two invalid sequences.
    if (i + static_cast<std::size_t>(length) > s.size()) {
        ++i;
        return std::nullopt;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) {
            // Only the lead byte is passed, since the byte that broke the sequence may be good by
            // itself: C3 41 gives one invalid sequence, then "A".
            ++i;
            return std::nullopt;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (c & 0x3F);
    }
    // E0 9F BF, for example, spells U+07FF in three bytes and fails the 0x800 minimum.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

char ToWindows1252(char32_t cp)
{
    // In these ranges Windows-1252 and Unicode give characters the same numbers, so a cast is
    // enough.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<char>(cp);
    }
    const auto* found = std::find(kWindows1252High.begin(), kWindows1252High.end(), cp);
    if (found != kWindows1252High.end()) {
        // The place in the table is the offset from 0x80: U+2019 stands at index 18 and gives
        // 0x92.
        return static_cast<char>(0x80 + (found - kWindows1252High.begin()));
    }
    return '?';
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // The 20 bits left after the subtraction are shared between the halves: U+1F600 leaves
        // 0xF600, which gives D83D and DE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

std::u16string UnitsOf(std::string_view bytes, bool littleEndian)
{
    std::u16string units;
    // The extra unit leaves room for the U+FFFD that marks an odd last byte.
    units.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(littleEndian ? first | (second << 8) : (first << 8) | second);
    }
    if (bytes.size() % 2 != 0) {
        units += static_cast<char16_t>(kReplacement);
    }
    return units;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";

// ANSI has no mark: its empty view makes EncodeText add nothing and DecodeText drop nothing.
std::string_view BomOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return kUtf8Bom;
    case TextEncoding::Utf16LE:
        return kUtf16LEBom;
    case TextEncoding::Utf16BE:
        return kUtf16BEBom;
    case TextEncoding::Ansi:
        break;
    }
    return {};
}

// Calls `f` with each code point of the text, nullopt for each invalid sequence.
template <class F>
void ForEachCodePoint(std::string_view utf8, F&& f)
{
    // The loop has no step of its own: NextCodePoint moves `i` on by at least one byte, even on
    // invalid input, so it ends.
    for (std::size_t i = 0; i < utf8.size();) {
        f(NextCodePoint(utf8, i));
    }
}

// Replaces invalid sequences with U+FFFD.
std::string ValidUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    ForEachCodePoint(bytes, [&](std::optional<char32_t> cp) { AppendUtf8(out, cp.value_or(kReplacement)); });
    return out;
}

} // namespace

// The code point is not checked: a surrogate would come out as three bytes that NextCodePoint
// rejects, so Utf16ToUtf8 replaces unpaired ones before calling. As an example, U+00E9 becomes C3
// A9.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Windows1252ToUtf8(std::string_view ansi)
{
    // most of any text is ASCII, the same in both: only what follows the first other byte is
    // encoded
    const auto ascii =
        std::find_if(ansi.begin(), ansi.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    std::string out(ansi.begin(), ascii);
    if (ascii == ansi.end()) {
        return out;
    }
    out.reserve(ansi.size() + ansi.size() / 8);
    for (const char c : ansi.substr(static_cast<std::size_t>(ascii - ansi.begin()))) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c); // most of any text: no encoding to do
        } else {
            // From 0xA0 up the byte is already the code point; only 0x80 to 0x9F need the table.
            AppendUtf8(out, b <= 0x9F ? kWindows1252High[b - 0x80] : b);
        }
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    // Each code point or invalid sequence gives exactly one byte, so the result is never longer
    // than the input.
    ForEachCodePoint(utf8, [&](std::optional<char32_t> cp) { out += cp ? ToWindows1252(*cp) : '?'; });
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // The byte count is enough room: no sequence gives more units than it has bytes, four bytes
    // giving two units.
    out.reserve(utf8.size());
    ForEachCodePoint(utf8, [&](std::optional<char32_t> cp) { AppendUtf16(out, cp.value_or(kReplacement)); });
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 3 / 2);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        char32_t cp = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
                // The reverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200, that is
                // U+1F600.
                cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
                ++i;
            } else {
                // `i` stays on the lone high half, so the unit after it is still read for itself.
                cp = kReplacement;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToUtf16LE(std::string_view utf8)
{
    const std::u16string units = Utf8ToUtf16(utf8);
    std::string out;
    out.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        // The bytes are written by shifts and not copied from memory, so the order is
        // little-endian on any machine.
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

std::string Utf16LEToUtf8(std::string_view bytes)
{
    return Utf16ToUtf8(UnitsOf(bytes, true));
}

std::string Utf16BEToUtf8(std::string_view bytes)
{
    return Utf16ToUtf8(UnitsOf(bytes, false));
}

std::size_t Utf8Length(std::string_view utf8)
{
    // Nothing is decoded or checked: "été" has five bytes, two of them continuation bytes, and
    // counts 3. A stray continuation byte counts for nothing.
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool IsValidUtf8(std::string_view bytes)
{
    // True exactly when the converters would find nothing to replace; an empty text is valid.
    for (std::size_t i = 0; i < bytes.size();) {
        if (!NextCodePoint(bytes, i)) {
            return false;
        }
    }
    return true;
}

std::optional<ByteOrderMark> DetectBom(std::string_view bytes)
{
    // None of the three marks begins another, so the order of the tests does not change the
    // result.
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        if (bytes.starts_with(BomOf(encoding))) {
            return ByteOrderMark{encoding, BomOf(encoding).size()};
        }
    }
    return std::nullopt;
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding)
{
    const std::string_view bom = BomOf(encoding);
    // At most one mark is dropped; a second one stays in the text as U+FEFF.
    if (!bom.empty() && bytes.starts_with(bom)) {
        bytes.remove_prefix(bom.size());
    }
    switch (encoding) {
    case TextEncoding::Utf8:
        return ValidUtf8(bytes);
    case TextEncoding::Utf16LE:
        return Utf16LEToUtf8(bytes);
    case TextEncoding::Utf16BE:
        return Utf16BEToUtf8(bytes);
    case TextEncoding::Ansi:
        break;
    }
    return Windows1252ToUtf8(bytes);
}

std::string EncodeText(std::string_view utf8, TextEncoding encoding, bool withBom)
{
    std::string out = withBom ? std::string(BomOf(encoding)) : std::string();
    switch (encoding) {
    case TextEncoding::Utf8:
        // The text is checked again and not just copied, so that invalid bytes in memory do not
        // reach the output.
        out += ValidUtf8(utf8);
        break;
    case TextEncoding::Utf16LE:
        out += Utf8ToUtf16LE(utf8);
        break;
    case TextEncoding::Utf16BE:
        for (const char16_t unit : Utf8ToUtf16(utf8)) {
            out += static_cast<char>(unit >> 8);
            out += static_cast<char>(unit & 0xFF);
        }
        break;
    case TextEncoding::Ansi:
        out += Utf8ToWindows1252(utf8);
        break;
    }
    return out;
}

std::string DecodeTextFileBytes(std::string_view bytes)
{
    const std::optional<ByteOrderMark> bom = DetectBom(bytes);
    // Only the encoding is passed on, as DecodeText drops the mark itself. UTF-8 is recognized by
    // its mark alone: without it, C3 A9 is read as two Windows-1252 characters.
    return DecodeText(bytes, bom ? bom->encoding : TextEncoding::Ansi);
}

} // namespace ardela::foundation
