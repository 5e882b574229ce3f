/*
 * Passes the text to WriteFileBeside through a callback that writes it by length, so embedded zero
 * bytes survive, and turns a returned error code into an exception.
 */
#include "data/files/export_file.h"

#include "data/errors/qd_exceptions.h"
#include "foundation/files/file_util.h"

#include <ostream>

namespace ardela::data {

void WriteExportFile(const std::string& fileName, std::string_view text)
{
    const std::error_code error = foundation::WriteFileBeside(fileName, [&](std::ostream& out) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    });
    if (error) {
        throw EUtil_DB_CommunException("Impossible d'écrire le fichier " + fileName);
    }
}

} // namespace ardela::data
