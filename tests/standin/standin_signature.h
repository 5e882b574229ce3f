#pragma once

#include "standin_server.h"

#include <filesystem>
#include <memory>
#include <string>

namespace ardela::data {
class ISignatureService;
}

namespace ardela::standin {

// The stand-in's signer: the local signer's keyed hash (HMAC-SHA-256, lower-case hexadecimal),
// with the key of the member "SignatureKey" of "standin.json" under the stand-in's root. A
// missing key is made at random on first use and kept there (mode 0600), so that signatures hold
// across restarts. The server's handlers (src/server) sign with it.
class StandinSignature {
public:
    explicit StandinSignature(std::filesystem::path root) : file_(std::move(root) / "standin.json") {}

    std::unique_ptr<data::ISignatureService> Signataire() const;

private:
    std::string Key() const;

    const std::filesystem::path file_;
};

// Puts the server's handler of `SignatureFromSignatureChaine` back under its name (after a test
// replaced it).
void RegisterSignatureService(StandinServer& server);

} // namespace ardela::standin
