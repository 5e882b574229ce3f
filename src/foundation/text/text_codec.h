#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ardela::foundation {

// Text is UTF-8 inside; these convert at the edges. Byte strings are std::string.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// ANSI is Windows-1252 (with its 0x80-0x9F table). Characters without a Windows-1252 form, and
// bytes that are not valid UTF-8, become "?".
std::string Windows1252ToUtf8(std::string_view ansi);
std::string Utf8ToWindows1252(std::string_view utf8);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t cp);

// UTF-16 with surrogate pairs. Invalid UTF-8, unpaired surrogates and an odd last byte become
// U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
std::string Utf8ToUtf16LE(std::string_view utf8);
std::string Utf16LEToUtf8(std::string_view bytes);
std::string Utf16BEToUtf8(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);
// The characters of a UTF-8 text: every byte but the continuation ones.
std::size_t Utf8Length(std::string_view utf8);

struct ByteOrderMark {
    TextEncoding encoding;
    std::size_t length;
};
// The UTF-8, UTF-16LE or UTF-16BE byte-order mark at the start of the bytes.
std::optional<ByteOrderMark> DetectBom(std::string_view bytes);

// Bytes of a known encoding to UTF-8 (a byte-order mark of that encoding is dropped), and back.
std::string DecodeText(std::string_view bytes, TextEncoding encoding);
std::string EncodeText(std::string_view utf8, TextEncoding encoding, bool withBom = false);

// A text file's bytes as the foundation reads them: by their byte-order mark, else as ANSI.
std::string DecodeTextFileBytes(std::string_view bytes);

} // namespace ardela::foundation
