#pragma once

#include "data/signatures/signature_service.h"

#include <string>

namespace ardela::data {

class TSQLRestHttp;

// The name of the server's service that signs a signature string.
inline constexpr const char* kServiceSignatureFromSignatureChaine = "SignatureFromSignatureChaine";

// The signer of the HTTP kind: the application server computes the signature, with its own key,
// through its service `SignatureFromSignatureChaine` (parameters `Version`, then `Chaine`).
class THttpSignatureService final : public ISignatureService {
public:
    // The store is not owned; it must outlive the signer.
    explicit THttpSignatureService(TSQLRestHttp& rest) : rest_(rest) {}

    // ESignature, with the answer's status as code, when the server answers an error status or
    // no "result", or an empty one; transport failures go on as EQDConnection.
    std::string SignatureFromSignatureChaine(int version, const std::string& chaine) override;

private:
    TSQLRestHttp& rest_;
};

} // namespace ardela::data
