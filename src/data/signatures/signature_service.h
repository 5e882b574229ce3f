#pragma once

#include "foundation/errors/error.h"

#include <memory>
#include <string>

namespace ardela::data {

// A signature that could not be obtained, was empty, or does not match what was stored.
class ESignature : public foundation::Error {
public:
    using Error::Error;
};

// Whoever computes the signature of a signature string: the application server through its
// service `SignatureFromSignatureChaine` (kind 8), or a keyed hash configured on this machine
// (kind 7). The client never holds the server's key.
class ISignatureService {
public:
    virtual ~ISignatureService() = default;
    // The signature of the string for that version; raises when none can be given.
    virtual std::string SignatureFromSignatureChaine(int version, const std::string& chaine) = 0;
};

// The local signer: HMAC-SHA-256 of the signature string, in lower-case hexadecimal.
class THmacSignatureService final : public ISignatureService {
public:
    // Raises ESignature for an empty key: there is no built-in one.
    explicit THmacSignatureService(std::string cle);
    ~THmacSignatureService() override;
    THmacSignatureService(const THmacSignatureService&) = delete;
    THmacSignatureService& operator=(const THmacSignatureService&) = delete;

    std::string SignatureFromSignatureChaine(int version, const std::string& chaine) override;

private:
    // The keyed hash set up once with the key, started again for each string.
    struct TContexte;
    std::unique_ptr<TContexte> contexte_;
};

// Settings of the signature on local bases; the configuration loads them at start.
struct TSignatureSettings {
    std::string CleSignatureLocale; // never logged nor shown
};
void SetSignatureSettings(TSignatureSettings settings);

// The local signer over the configured key; ESignature when no key is configured.
std::unique_ptr<ISignatureService> SignatureServiceLocale();

} // namespace ardela::data
