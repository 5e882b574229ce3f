/*
 * Checks conversions between UTF-8, Windows-1252 and UTF-16 in both byte orders, and the choice of
 * encoding from a byte order mark. UTF-8 is the form in the middle: files are decoded to it and
 * encoded from it. What a target cannot hold is replaced, by "?" in Windows-1252 and by U+FFFD in
 * UTF-8, and does not raise.
 */
#include "foundation/text/text_codec.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

TEST(TextCodec, AppendUtf8OfEachLength)
{
    // The code points sit on both sides of the length limits: 0x7F is the last of one byte, 0x7FF
    // of two and 0xFFFF of three.
    std::string out;
    for (const char32_t cp : {U'a', char32_t{0x7F}, char32_t{0x80}, U'é', char32_t{0x7FF}, char32_t{0x800},
                              U'€', char32_t{0xFFFF}, char32_t{0x10000}, U'😀', char32_t{0x10FFFF}}) {
        AppendUtf8(out, cp);
    }
    EXPECT_EQ(out, "a\x7F\xC2\x80\xC3\xA9\xDF\xBF\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBF\xF0\x90\x80\x80"
                   "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
}

TEST(TextCodec, Windows1252BothWays)
{
    struct Case {
        std::string_view ansi;
        std::string_view utf8;
    };
    // The five bytes that Windows-1252 leaves undefined, such as 0x81, map to the control
    // character of the same number, which lets any byte survive a round trip. The last case gives
    // its length because a plain literal would end at the zero byte.
    const Case cases[] = {
        {"abc", "abc"},
        {"\xE9t\xE9", "été"},
        {"\x80", "€"},
        {"\x9C\x8C\x85", "œŒ…"},
        {"\x92\x93\x94\x96\x97", "’“”–—"},
        {"\x9F\xFF\xA0", "Ÿÿ\u00A0"},
        {"\x8A\x8E\x9A\x9E\x83\x99", "ŠŽšžƒ™"},
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Windows1252ToUtf8(c.ansi), c.utf8);
        EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.ansi);
    }
    // Every byte comes back unchanged.
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
}

TEST(TextCodec, WhatWindows1252CannotHoldBecomesAQuestionMark)
{
    // One mark stands for each character, not each byte. U+0080 is among them because byte 0x80 is
    // taken by the euro sign.
    EXPECT_EQ(Utf8ToWindows1252("Ā日😀\u0080"), "????");
    // Invalid UTF-8: a lone continuation byte, a truncated sequence, an overlong form, a surrogate.
    EXPECT_EQ(Utf8ToWindows1252("a\x80z"), "a?z");
    EXPECT_EQ(Utf8ToWindows1252("a\xC3"), "a?");
    // Invalid sequences give one mark per byte, so the overlong form gives two and the encoded
    // surrogate three.
    EXPECT_EQ(Utf8ToWindows1252("\xC0\xAF"), "??");
    EXPECT_EQ(Utf8ToWindows1252("\xED\xA0\x80"), "???");
}

TEST(TextCodec, Utf16WithSurrogatePairs)
{
    const std::string text = "é€😀a";
    const std::string le = Utf8ToUtf16LE(text);
    // The explicit length keeps the zero bytes. U+1F600 is the pair D83D DE00, written low byte
    // first as 3D D8 00 DE.
    EXPECT_EQ(le, std::string("\xE9\x00\xAC\x20\x3D\xD8\x00\xDE\x61\x00", 10));
    EXPECT_EQ(Utf16LEToUtf8(le), text);
    EXPECT_EQ(Utf8ToUtf16(text), u"é€😀a");
    EXPECT_EQ(Utf16ToUtf8(u"é€😀a"), text);
    EXPECT_EQ(Utf16BEToUtf8(std::string("\x00\xE9\xD8\x3D\xDE\x00", 6)), "é😀");
    // Unpaired surrogates and an odd last byte.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'a'}), "\uFFFDa");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), "\uFFFD");
    EXPECT_EQ(Utf16LEToUtf8(std::string("a\x00\x62", 3)), "a\uFFFD");
}

TEST(TextCodec, ByteOrderMarks)
{
    struct Case {
        std::string_view bytes;
        std::optional<TextEncoding> encoding;
        std::string_view text;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", TextEncoding::Utf8, "été"},
        {std::string_view("\xFF\xFE\xE9\x00t\x00", 6), TextEncoding::Utf16LE, "ét"},
        {std::string_view("\xFE\xFF\x00\xE9\x00t", 6), TextEncoding::Utf16BE, "ét"},
        {"\xE9t\xE9", std::nullopt, "été"},
        {"\xC3\xA9", std::nullopt, "Ã©"}, // UTF-8 without a mark is read as ANSI
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto bom = DetectBom(c.bytes);
        EXPECT_EQ(bom ? std::optional(bom->encoding) : std::nullopt, c.encoding);
        // A recognised mark is removed from the text. Without one the bytes are read as
        // Windows-1252, even when they would be valid UTF-8.
        EXPECT_EQ(DecodeTextFileBytes(c.bytes), c.text);
    }
}

TEST(TextCodec, EncodeAndDecodeEveryEncoding)
{
    const std::string text = "Œuvre € 😀";
    for (const TextEncoding e : {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE}) {
        SCOPED_TRACE(static_cast<int>(e));
        EXPECT_EQ(DecodeText(EncodeText(text, e), e), text);
        EXPECT_EQ(DecodeTextFileBytes(EncodeText(text, e, true)), text);
    }
    EXPECT_EQ(EncodeText(text, TextEncoding::Ansi), "\x8Cuvre \x80 ?");
    // ANSI has no byte order mark, so asking for one adds nothing.
    EXPECT_EQ(EncodeText("a", TextEncoding::Ansi, true), "a");
    EXPECT_TRUE(IsValidUtf8(text));
    // A lead byte of 0xF5 would encode a value above 0x10FFFF, the last code point.
    EXPECT_FALSE(IsValidUtf8("\xF5\x80\x80\x80"));
    EXPECT_EQ(DecodeText("a\xFF", TextEncoding::Utf8), "a\uFFFD");
}

} // namespace
} // namespace ardela::foundation
