#pragma once

#include "foundation/core/error.h"

#include <string>

namespace ardela::foundation {

// Errors of the OpenSSL wrapper: unreadable PEM text, wrong password, a key that does not match its
// certificate, a signature that cannot be decoded, a package that is not signed as it claims.
class EOpenSSLException : public Error {
public:
    enum Code {
        ceRandom = 1,
        ceKeyGeneration,
        ceCertificate,
        cePemRead,
        cePemWrite,
        cePrivateKey,
        ceKeyMismatch,
        ceSign,
        ceSignatureText,
        ceFile,
        ceArchive,
        cePackage,
        ceBadSignature,
    };

    using Error::Error;

    // Raises the error with the first reason OpenSSL queued (then clears the queue), so that the
    // caller sees why without reading OpenSSL's own output.
    [[noreturn]] static void Raise(const std::string& message, Code code);
};

} // namespace ardela::foundation
