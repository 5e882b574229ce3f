#include "server/keystore/key_cipher.h"

#include "foundation/crypto/scoped_wipe.h"
#include "foundation/text/base64.h"
#include "server/keystore/key_errors.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace ardela::server {
namespace {

constexpr std::string_view kVersion = "v1:";
constexpr std::string_view kDerivation = "ArDeLa KeyRecord AES-256-GCM v1";
constexpr int kNonce = 12;
constexpr int kTag = 16;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

[[noreturn]] void Illisible()
{
    throw EKeyRecord("TSQLKeyRecord : secret chiffré illisible", TErreurKeyRecord::Format);
}

CipherContext NewContext()
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        throw EKeyRecord("TSQLKeyRecord : chiffrement indisponible", TErreurKeyRecord::Format);
    }
    return context;
}

const unsigned char* Bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* Bytes(std::string& text)
{
    return reinterpret_cast<unsigned char*>(text.data());
}

} // namespace

TKeyCipher::TKeyCipher(std::string_view cle)
{
    if (cle.size() < kMinCle) {
        throw EKeyRecord(
            "TSQLKeyRecord : la clé de chiffrement du magasin doit compter au moins 32 caractères",
            TErreurKeyRecord::Reglage);
    }
    // The setting is a long random text: one digest under a label of its use is the key.
    std::string material(kDerivation);
    foundation::ScopedWipe wipe(material);
    material.append(cle);
    unsigned int length = 0;
    if (EVP_Digest(material.data(), material.size(), key_.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != key_.size()) {
        throw EKeyRecord("TSQLKeyRecord : chiffrement indisponible", TErreurKeyRecord::Format);
    }
}

TKeyCipher::~TKeyCipher()
{
    OPENSSL_cleanse(key_.data(), key_.size());
}

std::string TKeyCipher::Chiffre(std::string_view clair, std::string_view contexte) const
{
    std::string sealed(kNonce + clair.size() + kTag, '\0');
    if (RAND_bytes(Bytes(sealed), kNonce) != 1) {
        throw EKeyRecord("TSQLKeyRecord : générateur aléatoire indisponible", TErreurKeyRecord::Format);
    }
    const CipherContext context = NewContext();
    int written = 0;
    int last = 0;
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key_.data(), Bytes(sealed)) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &written, Bytes(contexte),
                          static_cast<int>(contexte.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), Bytes(sealed) + kNonce, &written, Bytes(clair),
                          static_cast<int>(clair.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), Bytes(sealed) + kNonce + written, &last) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTag,
                            Bytes(sealed) + kNonce + clair.size()) != 1) {
        throw EKeyRecord("TSQLKeyRecord : chiffrement impossible", TErreurKeyRecord::Format);
    }
    return std::string(kVersion) + foundation::Base64Encode(sealed);
}

std::string TKeyCipher::Dechiffre(std::string_view chiffre, std::string_view contexte) const
{
    if (!chiffre.starts_with(kVersion)) {
        Illisible();
    }
    const std::string_view text = chiffre.substr(kVersion.size());
    // The tolerant decoder takes any character: the text must be what Chiffre writes.
    if (text.size() % 4 != 0 || text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                       "0123456789-_=") != std::string_view::npos) {
        Illisible();
    }
    const std::string sealed = foundation::Base64Decode(text);
    if (sealed.size() < static_cast<std::size_t>(kNonce + kTag)) {
        Illisible();
    }
    const std::size_t size = sealed.size() - kNonce - kTag;
    std::string clair(size, '\0');
    std::string tag = sealed.substr(kNonce + size);
    const CipherContext context = NewContext();
    int written = 0;
    int last = 0;
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key_.data(), Bytes(sealed)) != 1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &written, Bytes(contexte),
                          static_cast<int>(contexte.size())) != 1 ||
        EVP_DecryptUpdate(context.get(), Bytes(clair), &written, Bytes(sealed) + kNonce,
                          static_cast<int>(size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTag, Bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), Bytes(clair) + written, &last) != 1) {
        foundation::WipeSecret(clair);
        Illisible();
    }
    return clair;
}

} // namespace ardela::server
