/*
 * Turns std::error_code values into the exceptions and message texts of the file code, so that the
 * system's own number travels in the exception beside the operation and the file name.
 */
#include "foundation/files/file_errors.h"

#include "foundation/files/file_util.h"

#include <cerrno>

namespace ardela::foundation {

std::string SystemErrorMessage(std::error_code error)
{
    return error.message();
}

void RaiseOSError(const std::string& operation, const std::string& fileName, std::error_code error)
{
    throw EOSError(operation + " \"" + fileName + "\" : " + SystemErrorMessage(error), error.value());
}

std::string OpenErrorText(const std::string& fullFileName, const std::string& systemMessage)
{
    return "Impossible d'ouvrir le fichier \"" + fullFileName + "\". " + systemMessage;
}

void RaiseOpenError(const std::string& fullFileName, std::error_code error)
{
    throw EFOpenError(OpenErrorText(fullFileName, SystemErrorMessage(error)), error.value());
}

void SaveDiskFile(const std::string& fileName, const std::function<void(std::ostream&)>& write)
{
    // A zero code converts to false, so a completed save falls through without raising.
    if (const std::error_code error = WriteFileBeside(fileName, write)) {
        RaiseOSError("Écriture du fichier", fileName, error);
    }
}

std::error_code LastSystemError()
{
    // Later calls may overwrite errno, so call this straight after the failure.
    return std::error_code(errno, std::generic_category());
}

} // namespace ardela::foundation
