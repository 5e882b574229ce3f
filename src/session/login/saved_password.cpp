/*
 * Turns a clear password into a self-contained Base64 text and back, with AES-256-GCM. Both ways
 * derive the same key from the secret through KeyOf and share one byte layout, so a change to the
 * label, the sizes or the order makes the values already saved unreadable. Enciphering raises when
 * it cannot work, while deciphering answers an empty text for a value it refuses.
 */
#include "session/login/saved_password.h"

#include "foundation/crypto/open_ssl_handles.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/errors/error.h"
#include "foundation/text/base64.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <memory>

namespace ardela::session {

namespace {

using CipherContextPtr = std::unique_ptr<EVP_CIPHER_CTX, foundation::OpenSSLFree<&EVP_CIPHER_CTX_free>>;

// The form of the enciphered value: a version byte, the nonce, the cipher text, the tag.
constexpr unsigned char kVersion = 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

// The secret is a text shared with the server, not a key: it is hashed under a label of its
// own so that the key of the saved passwords is not the secret itself.
std::array<unsigned char, SHA256_DIGEST_LENGTH> KeyOf(const std::string& secret)
{
    std::string material = "ArDeLa Serveurs.json " + secret;
    const foundation::ScopedWipe wipe(material);
    // SHA-256 gives 32 bytes, exactly the key length AES-256 takes, whatever the length of the
    // secret.
    std::array<unsigned char, SHA256_DIGEST_LENGTH> key{};
    SHA256(reinterpret_cast<const unsigned char*>(material.data()), material.size(), key.data());
    return key;
}

// Raises rather than answer null, so both callers use the context without a test.
CipherContextPtr NewContext()
{
    CipherContextPtr context(EVP_CIPHER_CTX_new());
    if (!context) {
        throw foundation::Error("Chiffrement du mot de passe impossible");
    }
    return context;
}

} // namespace

std::string EncipherSavedPassword(const std::string& password, const std::string& secret)
{
    if (password.empty()) {
        return {};
    }
    if (secret.empty()) {
        throw foundation::Error("Aucune clé pour chiffrer les mots de passe enregistrés");
    }
    auto key = KeyOf(secret);
    // The final size is known beforehand because GCM does not pad: a password of 10 bytes gives 1
    // + 12 + 10 + 16 = 39 bytes, then 52 characters of Base64.
    std::string out(1 + kNonceSize + password.size() + kTagSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    bytes[0] = kVersion;
    unsigned char* nonce = bytes + 1;
    unsigned char* cipher = nonce + kNonceSize;
    const auto context = NewContext();
    int written = 0;
    int last = 0;
    // The steps run in this order and the first failure stops the rest. The nonce is drawn
    // straight into its place in the output, since deciphering needs it; GCM must not see the same
    // nonce twice under one key. The tag exists only after the final step.
    const bool ok = RAND_bytes(nonce, static_cast<int>(kNonceSize)) == 1 &&
                    EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
                    EVP_EncryptUpdate(context.get(), cipher, &written,
                                      reinterpret_cast<const unsigned char*>(password.data()),
                                      static_cast<int>(password.size())) == 1 &&
                    EVP_EncryptFinal_ex(context.get(), cipher + written, &last) == 1 &&
                    EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                                        cipher + password.size()) == 1;
    // Done before the result is tested, so that a failed encryption clears the key too.
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) {
        throw foundation::Error("Chiffrement du mot de passe impossible");
    }
    return foundation::Base64Encode(out);
}

std::string DecipherSavedPassword(const std::string& encrypted, const std::string& secret)
{
    const std::string raw = foundation::Base64Decode(encrypted);
    // 29 bytes are version, nonce and tag alone; as an empty password is never enciphered, a valid
    // value is longer.
    if (secret.empty() || raw.size() <= 1 + kNonceSize + kTagSize ||
        static_cast<unsigned char>(raw[0]) != kVersion) {
        return {};
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    const unsigned char* nonce = bytes + 1;
    const unsigned char* cipher = nonce + kNonceSize;
    const std::size_t size = raw.size() - 1 - kNonceSize - kTagSize;
    std::array<unsigned char, kTagSize> tag{};
    // Copied because OpenSSL takes the tag through a pointer that is not const.
    std::copy(cipher + size, cipher + size + kTagSize, tag.begin());
    auto key = KeyOf(secret);
    std::string password(size, '\0');
    const auto context = NewContext();
    int written = 0;
    int last = 0;
    // The tag is handed over before the final step, which compares it. Until that step succeeds,
    // the bytes already written to the password are unproven and must not be used.
    const bool ok =
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(password.data()), &written, cipher,
                          static_cast<int>(size)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) ==
            1 &&
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(password.data()) + written,
                            &last) == 1;
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok) {
        // With a wrong key or an altered text the buffer holds unproven output, so it is wiped and
        // not returned.
        foundation::WipeSecret(password);
        return {};
    }
    return password;
}

} // namespace ardela::session
