/*
 * Completes the caller's message with the oldest reason in OpenSSL's error queue and throws it.
 */
#include "foundation/crypto/open_ssl_exception.h"

#include <openssl/err.h>

namespace ardela::foundation {

void EOpenSSLException::Raise(const std::string& message, Code code)
{
    std::string text = message;
    if (const unsigned long reason = ERR_peek_error(); reason != 0) {
        char buffer[256];
        ERR_error_string_n(reason, buffer, sizeof buffer);
        text += " (" + std::string(buffer) + ")";
    }
    // Emptied before the throw, or a later error would report this reason.
    ERR_clear_error();
    throw EOpenSSLException(text, code);
}

} // namespace ardela::foundation
