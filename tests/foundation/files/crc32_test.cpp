/*
 * The tests compare the one-call checksums of bytes, text and files with known values and with
 * each other. A checksum in pieces starts from kCRC32Start, passes the running value through each
 * CRC32Buffer call, and needs CRC32Final once at the end.
 */
#include "foundation/files/crc32.h"

#include "foundation/files/file_errors.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace ardela::foundation {
namespace {

TEST(CRC32, StandardCheckValueAndEmpty)
{
    EXPECT_EQ(CRC32ChaineOctets("123456789"), 0xCBF43926u);
    EXPECT_EQ(CRC32ChaineOctets(""), 0u);
}

TEST(CRC32, RunningValueOverPiecesEqualsWholeChecksum)
{
    const std::string bytes = "The quick brown fox jumps over the lazy dog";
    std::uint32_t crc = kCRC32Start;
    // The text has 43 bytes, so this makes six pieces of 7 and a last one of 1, which the minimum
    // keeps inside the string.
    for (std::size_t i = 0; i < bytes.size(); i += 7) {
        crc = CRC32Buffer(bytes.data() + i, std::min<std::size_t>(7, bytes.size() - i), crc);
    }
    EXPECT_EQ(CRC32Final(crc), CRC32ChaineOctets(bytes));
    EXPECT_EQ(CRC32Final(crc), 0x414FA339u);
}

TEST(CRC32, EmptyPieceWithoutBufferKeepsTheRunningValue)
{
    std::uint32_t crc = CRC32Buffer("1234", 4, kCRC32Start);
    // A null pointer is accepted with length zero and leaves the running value unchanged.
    crc = CRC32Buffer(nullptr, 0, crc);
    crc = CRC32Buffer("56789", 5, crc);
    EXPECT_EQ(CRC32Final(crc), 0xCBF43926u);
}

// One byte per character: "é" is 0xE9 and "€" 0x80, as in the checksums stored by the original.
TEST(CRC32, TextIsTakenAsWindows1252Bytes)
{
    EXPECT_EQ(CRC32Texte("123456789"), 0xCBF43926u);
    EXPECT_EQ(CRC32Texte(""), 0u);
    EXPECT_EQ(CRC32Texte("été 5 €"), CRC32ChaineOctets("\xE9t\xE9 5 \x80"));
}

class CRC32FileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes) { return folder_.Write("data.bin", bytes).string(); }

    testing::TempFolder folder_;
};

// Sizes around the 61440-byte read block, where a block loop loses or repeats bytes.
TEST_F(CRC32FileTest, FileChecksumEqualsChecksumOfItsBytes)
{
    for (std::size_t size : {0u, 1u, 61439u, 61440u, 61441u, 122880u, 200000u}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The pattern repeats every 251 bytes, which does not divide 61440, so a block read
            // twice or skipped changes the content and not only the length.
            bytes[i] = static_cast<char>((i * 131 + 7) % 251);
        }
        EXPECT_EQ(CRC32Fichier(Write(bytes)), CRC32ChaineOctets(bytes)) << "size " << size;
    }
}

TEST_F(CRC32FileTest, MissingFileRaises)
{
    EXPECT_THROW(CRC32Fichier((folder_.path() / "absent.bin").string()), EFOpenError);
}

} // namespace
} // namespace ardela::foundation
