#pragma once

#include "foundation/errors/error.h"

#include <string>

namespace ardela::foundation {

// Errors of the OpenSSL wrapper: unreadable PEM text, wrong password, a key that does not match its
// certificate, a signature that cannot be decoded, a package that is not signed as it claims.
class EOpenSSLException : public Error {
public:
    enum class Code {
        Random = 1,
        KeyGeneration,
        Certificate,
        PemRead,
        PemWrite,
        PrivateKey,
        KeyMismatch,
        Sign,
        SignatureText,
        File,
        Archive,
        Package,
        BadSignature,
    };

    EOpenSSLException(const std::string& message, Code code) : Error(message, static_cast<int>(code)) {}

    // Raises the error with the first reason OpenSSL queued (then clears the queue), so that the
    // caller sees why without reading OpenSSL's own output.
    [[noreturn]] static void Raise(const std::string& message, Code code);
};

} // namespace ardela::foundation
