#pragma once

#include "data/signatures/signature_service.h"

#include <string>

namespace ardela::session {

class TClient_RestServiceArDeLa;

// The signer of an open base, whatever its kind: the server's service
// `SignatureFromSignatureChaine` through the base's service client (in-process on a local base).
class TSignatureServiceArDeLa final : public data::ISignatureService {
public:
    // The client is not owned; it must outlive the signer.
    explicit TSignatureServiceArDeLa(TClient_RestServiceArDeLa& client) : client_(client) {}

    // ESignature, with the answer's status as code, when the server gave no signature.
    std::string SignatureFromSignatureChaine(int version, const std::string& chaine) override;

private:
    TClient_RestServiceArDeLa& client_;
};

} // namespace ardela::session
