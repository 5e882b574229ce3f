#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ardela::foundation {

// CRC-32 of ISO-HDLC (zlib, ZIP): reflected polynomial 0xEDB88320. A running value starts at
// kCRC32Start and is closed with CRC32Final; the other functions do both steps themselves.
inline constexpr std::uint32_t kCRC32Start = 0xFFFFFFFFu;

// Updates a running value with `length` bytes.
std::uint32_t CRC32Buffer(const void* buffer, std::size_t length, std::uint32_t crc);

constexpr std::uint32_t CRC32Final(std::uint32_t crc)
{
    return ~crc;
}

// Checksum of a byte string.
std::uint32_t CRC32ChaineOctets(std::string_view bytes);

// Checksum of a UTF-8 text taken as its Windows-1252 bytes, the form the stored checksums use.
std::uint32_t CRC32Texte(std::string_view text);

// Checksum of a whole file, read in blocks of 61440 bytes; an empty file gives 0. Opening is
// tried 10 more times 100 ms apart; EFOpenError when the file still cannot be opened.
std::uint32_t CRC32Fichier(const std::string& fileName);

} // namespace ardela::foundation
