#pragma once

#include "foundation/errors/error.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <system_error>

namespace ardela::foundation {

// A file system call refused by the system; the code is the system's error number.
class EOSError : public Error {
public:
    using Error::Error;
};

// A file that could not be opened (also after every retry).
class EFOpenError : public EOSError {
public:
    using EOSError::EOSError;
};

// The system's message for an error, in the C locale's words (the process locale is never changed).
std::string SystemErrorMessage(std::error_code error);

// Raises EOSError for a refused operation on a file.
[[noreturn]] void RaiseOSError(const std::string& operation, const std::string& fileName,
                               std::error_code error);

// The text of a failed open, with the full file name and the system's message.
std::string OpenErrorText(const std::string& fullFileName, const std::string& systemMessage);

// Raises EFOpenError for a file that could not be opened.
[[noreturn]] void RaiseOpenError(const std::string& fullFileName, std::error_code error);

// Writes a disk file through the safe writer of every save (EcritFichierSur); its errors raise
// EOSError with the system's code.
void SaveDiskFile(const std::string& fileName, const std::function<void(std::ostream&)>& write);

// The error the last system call left in errno.
std::error_code LastSystemError();

} // namespace ardela::foundation
