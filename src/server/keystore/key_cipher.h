#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ardela::server {

// Enciphers the secrets that the key store keeps on disk (the rows of "Keys.S3DB", the account
// password of "Keys.json") with AES-256-GCM under a key derived from the store's key setting.
// A text names what it belongs to (its context, such as the kind and reference of a row); it
// deciphers only under the same context, so a secret moved to another row is refused.
class TKeyCipher {
public:
    // The setting holds at least kMinCle characters; a shorter one raises.
    explicit TKeyCipher(std::string_view cle);
    ~TKeyCipher();
    TKeyCipher(const TKeyCipher&) = delete;
    TKeyCipher& operator=(const TKeyCipher&) = delete;

    static constexpr std::size_t kMinCle = 32;

    // "v1:" followed by the URL-safe Base64 of the nonce, the enciphered bytes and the tag.
    std::string Chiffre(std::string_view clair, std::string_view contexte) const;
    // Raises EKeyRecord for a text of another form, another key or another context.
    std::string Dechiffre(std::string_view chiffre, std::string_view contexte) const;

private:
    std::array<unsigned char, 32> key_{};
};

} // namespace ardela::server
