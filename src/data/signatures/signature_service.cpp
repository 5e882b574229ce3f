#include "data/signatures/signature_service.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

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
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace

THmacSignatureService::THmacSignatureService(std::string cle) : cle_(std::move(cle))
{
    if (cle_.empty()) {
        throw ESignature("Aucune clé de signature n'est configurée pour les bases locales");
    }
}

THmacSignatureService::~THmacSignatureService()
{
    OPENSSL_cleanse(cle_.data(), cle_.size());
}

std::string THmacSignatureService::SignatureFromSignatureChaine(int /*version*/, const std::string& chaine)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), cle_.data(), static_cast<int>(cle_.size()),
             reinterpret_cast<const unsigned char*>(chaine.data()), chaine.size(), digest.data(),
             &length) == nullptr) {
        throw ESignature("Le calcul de la signature a échoué");
    }
    return Hex(digest.data(), length);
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
