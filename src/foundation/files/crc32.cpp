#include "foundation/files/crc32.h"

#include "foundation/files/file_errors.h"
#include "foundation/files/open_stream_thread.h"
#include "foundation/text/text_codec.h"

#include <zlib.h>

#include <vector>

namespace ardela::foundation {

namespace {

constexpr std::size_t kFileBlockSize = 61440;
// A file that another program still holds is tried again.
constexpr int kOpenRetries = 10;
constexpr int kOpenRetryWaitMs = 100;

} // namespace

std::uint32_t CRC32Buffer(const void* buffer, std::size_t length, std::uint32_t crc)
{
    // zlib answers its start value for a null buffer, which would restart a running checksum.
    if (length == 0) {
        return crc;
    }
    // zlib complements on entry and on exit; our running value is the raw register.
    return ~static_cast<std::uint32_t>(
        crc32_z(~crc & 0xFFFFFFFFul, static_cast<const Bytef*>(buffer), length));
}

std::uint32_t CRC32ChaineOctets(std::string_view bytes)
{
    return CRC32Final(CRC32Buffer(bytes.data(), bytes.size(), kCRC32Start));
}

std::uint32_t CRC32Texte(std::string_view text)
{
    return CRC32ChaineOctets(Utf8ToWindows1252(text));
}

std::uint32_t CRC32Fichier(const std::string& fileName)
{
    const auto file =
        TOpenStreamThread::OpenFile(fileName, TFileOpenMode::fmOpenRead, kOpenRetries, kOpenRetryWaitMs);
    std::vector<char> block(kFileBlockSize);
    std::uint32_t crc = kCRC32Start;
    while (*file) {
        file->read(block.data(), static_cast<std::streamsize>(block.size()));
        crc = CRC32Buffer(block.data(), static_cast<std::size_t>(file->gcount()), crc);
    }
    if (file->bad()) {
        RaiseOSError("Lecture", fileName, LastSystemError());
    }
    return CRC32Final(crc);
}

} // namespace ardela::foundation
