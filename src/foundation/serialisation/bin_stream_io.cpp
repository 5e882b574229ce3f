/*
 * Moves bin-file bytes between strings and standard streams, and opens and saves the files,
 * reporting detected failures as EVortanBinFileException. Both readers go through a 64 KiB chunk
 * and append only what gcount reports.
 */
#include "bin_stream_io.h"

#include "foundation/files/file_util.h"
#include "foundation/messages/vortan_erreur.h"
#include "foundation/serialisation/component_stream.h"

#include <algorithm>
#include <array>
#include <istream>
#include <ostream>

namespace ardela::foundation {

void WriteAll(std::ostream& stream, std::string_view bytes)
{
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) {
        throw EVortanBinFileException("Erreur d'écriture du flux");
    }
}

std::string ReadExactly(std::istream& stream, std::size_t count)
{
    // Read in chunks: a hostile length costs no more memory than the bytes really there.
    std::string bytes;
    std::array<char, 65536> chunk{};
    while (bytes.size() < count) {
        // For a count of 70000 the passes ask for 65536 and then 4464 bytes; a count of 0 reads
        // nothing.
        const std::size_t wanted = std::min(chunk.size(), count - bytes.size());
        stream.read(chunk.data(), static_cast<std::streamsize>(wanted));
        const auto got = static_cast<std::size_t>(stream.gcount());
        bytes.append(chunk.data(), got);
        if (got < wanted) {
            throw EVortanBinFileException("Fin de flux inattendue");
        }
    }
    return bytes;
}

std::string ReadAtMost(std::istream& stream, std::size_t maxSize)
{
    std::string bytes;
    std::array<char, 65536> chunk{};
    // A short last read sets the fail state, yet gcount still reports its bytes; the next read
    // gets 0 and ends the loop.
    while (stream.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || stream.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(stream.gcount()));
        // Checked after appending, so memory can pass maxSize by at most one chunk; exactly
        // maxSize bytes are accepted.
        if (bytes.size() > maxSize) {
            throw EVortanBinFileException("Flux trop long");
        }
    }
    return bytes;
}

void SaveBinaryFile(const std::string& fileName, const std::function<void(std::ostream&)>& write)
{
    try {
        // Only TVortanErreur is converted; other exception types pass through unchanged.
        EcritFichierSur(fileName, write);
    } catch (const TVortanErreur& e) {
        throw EVortanBinFileException("Impossible de créer le fichier " + fileName + " : " + e.what());
    }
}

std::ifstream OpenBinaryFile(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        throw EVortanBinFileException("Impossible d'ouvrir le fichier " + fileName);
    }
    return file;
}

} // namespace ardela::foundation
