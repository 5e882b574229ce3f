/*
 * Converts keys and certificates between OpenSSL objects and PEM text through memory BIOs. The
 * writers give WritePem a lambda that fills a BIO, and it copies the content out; the readers wrap
 * the caller's text with ReadingBio and return an owning handle. A private key gets its password
 * from GivePassword in both directions.
 */
#include "foundation/crypto/pem_text.h"

#include "foundation/crypto/open_ssl_exception.h"

#include <openssl/pem.h>

#include <climits>
#include <cstring>

namespace ardela::foundation {

namespace {

// Hands the caller's password to OpenSSL without its terminal prompt.
int GivePassword(char* buffer, int size, int /*writing*/, void* password)
{
    const auto& text = *static_cast<const std::string*>(password);
    // A password longer than OpenSSL's buffer is an error, not cut short, as a key would otherwise
    // be enciphered under another password than the one given. The returned length delimits the
    // password, so no NUL is copied.
    if (text.size() > static_cast<std::size_t>(size)) {
        return -1;
    }
    std::memcpy(buffer, text.data(), text.size());
    return static_cast<int>(text.size());
}

BioPtr ReadingBio(std::string_view text)
{
    // The length is passed as an int, and a negative one would make OpenSSL look for a NUL
    // instead.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        EOpenSSLException::Raise("Texte PEM trop long", EOpenSSLException::Code::PemRead);
    }
    // The BIO reads the caller's bytes in place, so the text must outlive it; the readers below
    // release it before they return.
    BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) {
        EOpenSSLException::Raise("Mémoire insuffisante pour lire un texte PEM",
                                 EOpenSSLException::Code::PemRead);
    }
    return bio;
}

BioPtr WritingBio()
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio) {
        EOpenSSLException::Raise("Mémoire insuffisante pour écrire un texte PEM",
                                 EOpenSSLException::Code::PemWrite);
    }
    return bio;
}

std::string TextOf(BIO* bio)
{
    char* data = nullptr;
    // The data belongs to the BIO and has no closing NUL, hence a copy by size, made while
    // WritePem still owns the BIO.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

template <class Write>
std::string WritePem(const char* what, Write write)
{
    BioPtr bio = WritingBio();
    if (write(bio.get()) != 1) {
        EOpenSSLException::Raise(std::string("Impossible d'écrire ") + what,
                                 EOpenSSLException::Code::PemWrite);
    }
    return TextOf(bio.get());
}

} // namespace

std::string PrivateKeyPem(EVP_PKEY* key, const std::string& password)
{
    if (password.empty()) {
        throw EOpenSSLException("Une clé privée ne s'enregistre pas sans mot de passe",
                                EOpenSSLException::Code::PemWrite);
    }
    return WritePem("la clé privée", [&](BIO* bio) {
        // The null key text of length 0 makes OpenSSL ask GivePassword. The const_cast only suits
        // the void* parameter: the callback reads the password as const.
        return PEM_write_bio_PKCS8PrivateKey(bio, key, EVP_aes_256_cbc(), nullptr, 0, GivePassword,
                                             const_cast<std::string*>(&password));
    });
}

std::string PublicKeyPem(EVP_PKEY* key)
{
    return WritePem("la clé publique", [&](BIO* bio) { return PEM_write_bio_PUBKEY(bio, key); });
}

std::string CertificatePem(X509* certificate)
{
    return WritePem("le certificat", [&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
}

PKeyPtr ReadPrivateKeyPem(std::string_view text, const std::string& password)
{
    BioPtr bio = ReadingBio(text);
    PKeyPtr key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, GivePassword, const_cast<std::string*>(&password)));
    if (!key) {
        EOpenSSLException::Raise("Clé privée illisible ou mot de passe incorrect",
                                 EOpenSSLException::Code::PrivateKey);
    }
    return key;
}

X509Ptr ReadCertificatePem(std::string_view text)
{
    BioPtr bio = ReadingBio(text);
    X509Ptr certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!certificate) {
        EOpenSSLException::Raise("Certificat illisible", EOpenSSLException::Code::Certificate);
    }
    return certificate;
}

PKeyPtr ReadPublicKeyPem(std::string_view text)
{
    BioPtr bio = ReadingBio(text);
    PKeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key) {
        EOpenSSLException::Raise("Clé publique illisible", EOpenSSLException::Code::Certificate);
    }
    return key;
}

} // namespace ardela::foundation
