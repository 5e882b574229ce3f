/*
 * Computes CRC-32 values with zlib over a buffer, a string or a whole file, passing the raw
 * register from one block to the next and finishing it once, after the last byte.
 */
#include "foundation/crc32.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "foundation/error.h"

namespace ardela::foundation {

namespace {

constexpr std::size_t kFileBlockSize = 61440;

} // namespace

std::uint32_t CRC32Buffer(const void* buffer, std::size_t length, std::uint32_t crc)
{
    // zlib complements on entry and on exit; our running value is the raw register.
    return ~static_cast<std::uint32_t>(
        crc32_z(~crc & 0xFFFFFFFFul, static_cast<const Bytef*>(buffer), length));
}

std::uint32_t CRC32ChaineOctets(std::string_view bytes)
{
    return CRC32Final(CRC32Buffer(bytes.data(), bytes.size(), kCRC32Start));
}

std::uint32_t CRC32Fichier(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw Error("Impossible d'ouvrir le fichier \"" + fileName + "\". " + std::strerror(errno));
    std::vector<char> block(kFileBlockSize);
    std::uint32_t crc = kCRC32Start;
    while (file) {
        file.read(block.data(), block.size());
        // The last read normally falls short, so gcount and not the block size tells how many
        // bytes to add: a file of 61,450 bytes gives 61,440, then 10.
        crc = CRC32Buffer(block.data(), static_cast<std::size_t>(file.gcount()), crc);
    }
    if (file.bad())
        throw Error("Impossible de lire le fichier \"" + fileName + "\". " + std::strerror(errno));
    return CRC32Final(crc);
}

} // namespace ardela::foundation
