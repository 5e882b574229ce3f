#pragma once

#include <openssl/crypto.h>

#include <string>

namespace ardela::foundation {

// Wipes a buffer that held a secret (password, clear key, random password bytes) when the scope
// ends, exceptions included.
class ScopedWipe {
public:
    explicit ScopedWipe(std::string& secret) : secret_(secret) {}
    ~ScopedWipe() { OPENSSL_cleanse(secret_.data(), secret_.size()); }
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

private:
    std::string& secret_;
};

} // namespace ardela::foundation
