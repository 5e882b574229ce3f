#pragma once

#include <openssl/crypto.h>

#include <string>

namespace ardela::foundation {

// Overwrites a secret's bytes before its memory is given back.
inline void WipeSecret(std::string& secret)
{
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

// Wipes a buffer that held a secret (password, clear key, random password bytes) when the scope
// ends, exceptions included.
class ScopedWipe {
public:
    explicit ScopedWipe(std::string& secret) : secret_(secret) {}
    ~ScopedWipe() { WipeSecret(secret_); }
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

private:
    std::string& secret_;
};

} // namespace ardela::foundation
