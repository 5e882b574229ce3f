/*
 * Checks how clipboard data is labelled: a format name is quoted inside a MIME type and must not
 * be empty, while a class name becomes UTF-16 marker bytes and must be ASCII.
 */
#include "foundation/platform/clipboard_layout.h"

#include "foundation/errors/error.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

TEST(ClipboardLayout, MimeTypeOfANamedFormat)
{
    EXPECT_EQ(ClipboardMimeType(kMultiligneFormatName),
              "application/x-qt-windows-mime;value=\"ArDeLa Multiligne\"");
    EXPECT_EQ(ClipboardMimeType(kMemTableListFormatName),
              "application/x-qt-windows-mime;value=\"Vortan MemTableList\"");
    EXPECT_THROW(ClipboardMimeType(""), Error);
}

TEST(ClipboardLayout, MarkerIsTheClassNameInUtf16WithANullCharacter)
{
    // The explicit length keeps the zero bytes: three letters and a terminator, two bytes each,
    // low byte first.
    EXPECT_EQ(ClipboardMarkerBytes("TAb"), std::string("T\0A\0b\0\0\0", 8));
    EXPECT_EQ(ClipboardMarkerBytes(""), std::string("\0\0", 2));
    EXPECT_THROW(ClipboardMarkerBytes("Té"), Error);
}

} // namespace
} // namespace ardela::foundation
