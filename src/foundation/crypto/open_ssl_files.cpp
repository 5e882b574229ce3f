#include "foundation/crypto/open_ssl_files.h"

#include "foundation/crypto/open_ssl_exception.h"

namespace ardela::foundation {

void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw EOpenSSLException("Impossible d'écrire le fichier \"" + file.string() + "\"",
                                EOpenSSLException::Code::File);
    }
}

std::ifstream OpenForReading(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw EOpenSSLException("Impossible de lire le fichier \"" + file.string() + "\"",
                                EOpenSSLException::Code::File);
    }
    return in;
}

} // namespace ardela::foundation
