/*
 * Opens files for reading and writes them through WriteFileBeside, turning a failure of either
 * into an EOpenSSLException that names the file.
 */
#include "foundation/crypto/open_ssl_files.h"

#include "foundation/crypto/open_ssl_exception.h"
#include "foundation/files/file_util.h"

namespace ardela::foundation {

void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes, mode_t mode)
{
    const std::error_code error = WriteFileBeside(
        file.string(),
        [bytes](std::ostream& out) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); },
        mode);
    if (error) {
        throw EOpenSSLException("Impossible d'écrire le fichier \"" + file.string() + "\"",
                                EOpenSSLException::Code::File);
    }
}

std::ifstream OpenForReading(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A stream that did not open would look like an empty file to a reading loop, so the failure
    // is raised here.
    if (!in) {
        throw EOpenSSLException("Impossible de lire le fichier \"" + file.string() + "\"",
                                EOpenSSLException::Code::File);
    }
    return in;
}

} // namespace ardela::foundation
