#pragma once

#include "standin_server.h"

#include <filesystem>
#include <string>

namespace ardela::standin {

// The stand-in's answer to `SignatureFromSignatureChaine`: the local signer's keyed hash
// (HMAC-SHA-256, lower-case hexadecimal) of `Chaine`, with the key of the member "SignatureKey"
// of "standin.json" under the stand-in's root. A missing key is made at random on first use and
// kept there (mode 0600), so that signatures hold across restarts.
class StandinSignature {
public:
    explicit StandinSignature(std::filesystem::path root) : file_(std::move(root) / "standin.json") {}

    // 400 when `Version` is not an integer or `Chaine` is missing or empty.
    ServiceAnswer Answer(const ServiceCall& call) const;

private:
    std::string Key() const;

    const std::filesystem::path file_;
};

// Puts this service under its name on the server, over the server's root (again, after a test
// replaced it).
void RegisterSignatureService(StandinServer& server);

} // namespace ardela::standin
