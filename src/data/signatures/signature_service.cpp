/*
 * Signs strings on this machine with OpenSSL's HMAC over SHA-256. The constructor gives the key to
 * a MAC context once; each later call restarts that context, feeds it one string and returns the
 * result as hexadecimal text. The key comes from process-wide settings, written by
 * SetSignatureSettings and read by SignatureServiceLocale under one mutex, so they must be set
 * before a signer is asked for. A signer keeps the key it was built with: new settings reach only
 * signers made afterwards.
 */
#include "data/signatures/signature_service.h"

#include "foundation/core/scope_guard.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <mutex>

namespace ardela::data {

namespace {

std::mutex& SettingsMutex()
{
    static std::mutex mutex;
    return mutex;
}

TSignatureSettings& Settings()
{
    static TSignatureSettings settings;
    return settings;
}

std::string Hex(const unsigned char* bytes, unsigned int length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half of the byte first: 0x3F gives "3f".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace

struct THmacSignatureService::TContexte {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* ctx = nullptr;
    std::mutex mutex;

    TContexte() = default;
    TContexte(const TContexte&) = delete;
    TContexte& operator=(const TContexte&) = delete;
    ~TContexte()
    {
        EVP_MAC_CTX_free(ctx); // wipes the key it holds
        EVP_MAC_free(mac);
    }
};

THmacSignatureService::THmacSignatureService(std::string cle) : contexte_(std::make_unique<TContexte>())
{
    // Wipes this copy of the key on every way out, the two throws included; by then the context
    // holds its own.
    const foundation::ScopeGuard efface([&cle] { OPENSSL_cleanse(cle.data(), cle.size()); });
    if (cle.empty()) {
        throw ESignature("Aucune clé de signature n'est configurée pour les bases locales");
    }
    char digest[] = "SHA256";
    const std::array parametres{OSSL_PARAM_construct_utf8_string("digest", digest, 0),
                                OSSL_PARAM_construct_end()};
    contexte_->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    contexte_->ctx = contexte_->mac == nullptr ? nullptr : EVP_MAC_CTX_new(contexte_->mac);
    // A failed fetch also leaves ctx null, so this one test covers all three steps. The context
    // object already owns what was made and frees it when the constructor throws.
    if (contexte_->ctx == nullptr ||
        EVP_MAC_init(contexte_->ctx, reinterpret_cast<const unsigned char*>(cle.data()), cle.size(),
                     parametres.data()) != 1) {
        throw ESignature("Le calcul de la signature a échoué");
    }
}

THmacSignatureService::~THmacSignatureService() = default;

std::string THmacSignatureService::SignatureFromSignatureChaine(int /*version*/, const std::string& chaine)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    std::size_t length = 0;
    // The context holds one running computation: the start, the update and the end of two calls
    // must not mix.
    const std::lock_guard lock(contexte_->mutex);
    // started again with the key it keeps
    if (EVP_MAC_init(contexte_->ctx, nullptr, 0, nullptr) != 1 ||
        EVP_MAC_update(contexte_->ctx, reinterpret_cast<const unsigned char*>(chaine.data()),
                       chaine.size()) != 1 ||
        EVP_MAC_final(contexte_->ctx, digest.data(), &length, digest.size()) != 1) {
        throw ESignature("Le calcul de la signature a échoué");
    }
    return Hex(digest.data(), static_cast<unsigned int>(length));
}

void SetSignatureSettings(TSignatureSettings settings)
{
    std::lock_guard lock(SettingsMutex());
    Settings() = std::move(settings);
}

std::unique_ptr<ISignatureService> SignatureServiceLocale()
{
    std::lock_guard lock(SettingsMutex());
    return std::make_unique<THmacSignatureService>(Settings().CleSignatureLocale);
}

} // namespace ardela::data
