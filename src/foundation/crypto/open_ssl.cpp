/*
 * Creates self-signed RSA certificate sets, signs bytes or files with SHA-384, checks such
 * signatures and draws random texts. Signing and checking follow the same path: a key is obtained
 * from PEM text, a Sha384Signature is built on it, a feed supplied by the caller pushes the
 * content through Update, and SignatureText or Matches closes the digest. The feed is what differs
 * between a memory buffer and a file. OpenSSL failures are raised as EOpenSSLException, whereas a
 * well-formed signature that does not match is returned as false.
 */
#include "foundation/crypto/open_ssl.h"

#include "foundation/crypto/open_ssl_exception.h"
#include "foundation/crypto/open_ssl_files.h"
#include "foundation/crypto/open_ssl_settings.h"
#include "foundation/crypto/pem_text.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/text/base64.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <array>
#include <climits>

namespace ardela::foundation {

namespace {

// Used by both signing and checking, which must agree: with another digest here, signatures
// already issued would stop matching.
constexpr const char* kSignatureDigest = "SHA384";
constexpr std::size_t kFileChunk = 64 * 1024;

// Uses += because the / operator would add a path component: root "/k/site" with "_cert.pem" gives
// "/k/site_cert.pem".
std::filesystem::path WithSuffix(const std::filesystem::path& root, const char* suffix)
{
    std::filesystem::path file = root;
    file += suffix;
    return file;
}

// Every line of the PEM text ended by CR LF, whatever the file used.
std::string ReadPemFileWithCrLf(const std::filesystem::path& file)
{
    std::ifstream in = OpenForReading(file);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        // The file is read in binary and getline removes just the LF, so the CR of a CR LF file is
        // still there; kept, it would make the line end in CR CR LF. A last line without a line
        // end gains one.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        text += line;
        text += "\r\n";
    }
    return text;
}

PKeyPtr GenerateRsaKey(int bits)
{
    // Tested before the cast to size_t, which would turn -1 into an enormous key size.
    if (bits <= 0) {
        throw EOpenSSLException("Taille de clé RSA incorrecte : " + std::to_string(bits),
                                EOpenSSLException::Code::KeyGeneration);
    }
    PKeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)));
    if (!key) {
        EOpenSSLException::Raise("Impossible de créer la paire de clés RSA de " + std::to_string(bits) +
                                     " bits",
                                 EOpenSSLException::Code::KeyGeneration);
    }
    return key;
}

// Turns a failed step of certificate building into an exception that names the step; Raise adds
// OpenSSL's own reason.
void Check(bool succeeded, const char* what)
{
    if (!succeeded) {
        EOpenSSLException::Raise(std::string("Impossible de préparer le certificat : ") + what,
                                 EOpenSSLException::Code::Certificate);
    }
}

void AddNameEntry(X509_NAME* name, const char* field, const std::string& value)
{
    // An unset publisher setting yields no entry instead of a blank one, so the make-up of the
    // subject depends on the configuration.
    if (value.empty()) {
        return;
    }
    // The first -1 lets OpenSSL measure the value up to its NUL. The second -1, with the final 0,
    // appends a separate entry at the end, so the order of calls is the order of the name.
    Check(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0) == 1,
          field);
}

void SetRandomSerial(X509* certificate)
{
    BigNumPtr serial(BN_new());
    // Sixty-three bits fit in eight bytes with the sign bit clear, so the serial number is never
    // negative.
    Check(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "numéro de série");
    Check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr, "numéro de série");
}

// Fills the certificate field by field and signs it last, because the signature covers the fields
// set before it and a later change would invalidate it. The same key provides the public key and
// the signature, which makes the certificate self-signed.
X509Ptr SelfSignedCertificate(EVP_PKEY* key, int days)
{
    if (days <= 0) {
        throw EOpenSSLException("Durée de validité du certificat incorrecte : " + std::to_string(days),
                                EOpenSSLException::Code::Certificate);
    }
    X509Ptr certificate(X509_new());
    Check(certificate != nullptr, "mémoire");
    Check(X509_set_version(certificate.get(), X509_VERSION_3) == 1, "version");
    SetRandomSerial(certificate.get());
    Check(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0) != nullptr, "début de validité");
    // A null time pointer stands for the current time. The duration goes in the day argument: 365
    // gives an end 365 times 24 hours from now.
    Check(X509_time_adj_ex(X509_getm_notAfter(certificate.get()), days, 0, nullptr) != nullptr,
          "fin de validité");

    const TOpenSSLSettings& settings = OpenSSLSettings();
    // Points to the name inside the certificate, so the entries added below take effect there
    // without being set back.
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    AddNameEntry(subject, "C", "FR");
    AddNameEntry(subject, "ST", "France");
    AddNameEntry(subject, "L", settings.EditeurLocalite);
    AddNameEntry(subject, "O", settings.EditeurOrganisation);
    AddNameEntry(subject, "CN", "ArDeLaWeb");
    AddNameEntry(subject, "emailAddress", settings.EditeurEMail);
    // The issuer is a copy of the subject as it stands at this point, so this call has to follow
    // the last AddNameEntry; otherwise the two names would differ.
    Check(X509_set_issuer_name(certificate.get(), subject) == 1, "émetteur");
    Check(X509_set_pubkey(certificate.get(), key) == 1, "clé publique");
    // X509_sign returns the length of the signature, hence the test against zero rather than 1.
    // SHA-256 serves for the certificate itself and is independent of kSignatureDigest, used for
    // signed content.
    if (X509_sign(certificate.get(), key, EVP_sha256()) <= 0) {
        EOpenSSLException::Raise("Impossible de signer le certificat", EOpenSSLException::Code::Certificate);
    }
    return certificate;
}

// The private key of a certificate text, deciphered, and checked against the certificate so that a
// signature is never made with a key other than the one the certificate vouches for.
PKeyPtr SigningKey(const std::string& certificateText, const std::string& password)
{
    // Both reads start from the same text and skip the PEM blocks of other kinds, so the
    // certificate and the key may come in either order.
    X509Ptr certificate = ReadCertificatePem(certificateText);
    PKeyPtr key = ReadPrivateKeyPem(certificateText, password);
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        EOpenSSLException::Raise("La clé privée ne correspond pas au certificat",
                                 EOpenSSLException::Code::KeyMismatch);
    }
    return key;
}

// SHA-384 over pieces of the signed bytes, then the RSA signature or its check.
class Sha384Signature {
public:
    enum class Mode { Sign, Verify };

    // Starts the digest for one single signature: the content then goes in by Update, and
    // SignatureText or Matches ends it. A failed allocation of the context is treated as a failed
    // start, without calling OpenSSL on it.
    Sha384Signature(EVP_PKEY* key, Mode mode) : context_(EVP_MD_CTX_new()), mode_(mode)
    {
        const int started = context_ == nullptr ? 0
                            : mode == Mode::Sign
                                ? EVP_DigestSignInit_ex(context_.get(), nullptr, kSignatureDigest, nullptr,
                                                        nullptr, key, nullptr)
                                : EVP_DigestVerifyInit_ex(context_.get(), nullptr, kSignatureDigest, nullptr,
                                                          nullptr, key, nullptr);
        if (started != 1) {
            EOpenSSLException::Raise("Impossible de préparer la signature", EOpenSSLException::Code::Sign);
        }
    }

    // Successive calls are digested as one run of bytes: "ab" then "c" counts the same as "abc".
    void Update(std::string_view bytes)
    {
        const int done = mode_ == Mode::Sign
                             ? EVP_DigestSignUpdate(context_.get(), bytes.data(), bytes.size())
                             : EVP_DigestVerifyUpdate(context_.get(), bytes.data(), bytes.size());
        if (done != 1) {
            EOpenSSLException::Raise("Impossible de calculer l'empreinte SHA-384",
                                     EOpenSSLException::Code::Sign);
        }
    }

    void UpdateFromFile(const std::filesystem::path& file)
    {
        std::ifstream in = OpenForReading(file);
        std::array<char, kFileChunk> chunk{};
        while (in) {
            in.read(chunk.data(), chunk.size());
            // Only gcount bytes of the chunk are fresh. A file of 100,000 bytes is fed as 65,536
            // then 34,464, and an empty file as one piece of zero bytes.
            Update(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
        }
        // The end of the file sets the eof and fail bits but not bad, so just a real read error
        // raises. Without this test, a signature could be made over the beginning of a file.
        if (in.bad()) {
            throw EOpenSSLException("Impossible de lire le fichier \"" + file.string() + "\"",
                                    EOpenSSLException::Code::File);
        }
    }

    std::string SignatureText()
    {
        std::size_t size = 0;
        // With a null buffer OpenSSL reports the largest size the signature may take. The second
        // call writes it and sets size to the real length, hence the resize. A 2048-bit key gives
        // 256 bytes, so 344 characters of Base64.
        if (EVP_DigestSignFinal(context_.get(), nullptr, &size) != 1) {
            EOpenSSLException::Raise("Impossible de signer", EOpenSSLException::Code::Sign);
        }
        std::string signature(size, '\0');
        if (EVP_DigestSignFinal(context_.get(), reinterpret_cast<unsigned char*>(signature.data()), &size) !=
            1) {
            EOpenSSLException::Raise("Impossible de signer", EOpenSSLException::Code::Sign);
        }
        signature.resize(size);
        return Base64Encode(signature);
    }

    bool Matches(const std::string& signatureText)
    {
        const std::string signature = DecodeSignatureText(signatureText);
        const int verdict = EVP_DigestVerifyFinal(
            context_.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size());
        // A signature of the wrong length or value is simply not this one's: no error to report.
        ERR_clear_error();
        // OpenSSL can also return a negative value; compared with 1 it counts as no match, whereas
        // a conversion to bool would make it true.
        return verdict == 1;
    }

private:
    // Only a text in the signature form (URL-safe alphabet, "=" padding) is a signature; the
    // tolerant Base64 decoder would turn any text into some bytes.
    static std::string DecodeSignatureText(const std::string& text)
    {
        std::string signature = Base64Decode(text);
        // Encoding the decoded bytes again must give back the same text, so of several spellings
        // that decode alike only the encoder's own is accepted. The empty text is refused
        // separately, as it holds no signature whatever the round trip gives.
        if (text.empty() || Base64Encode(signature) != text) {
            throw EOpenSSLException("Le texte de la signature n'est pas en base64",
                                    EOpenSSLException::Code::SignatureText);
        }
        return signature;
    }

    DigestContextPtr context_;
    // Read by Update alone: SignatureText and Matches do not test it, so the caller must use the
    // one that suits the mode given at construction.
    Mode mode_;
};

// The key is deciphered and matched with its certificate before the feed runs, so a wrong password
// fails without the content being read. The feed must push in the whole content, since
// SignatureText closes the digest.
template <class Feed>
std::string Sign(const std::string& certificate, const std::string& password, Feed feed)
{
    PKeyPtr key = SigningKey(certificate, password);
    Sha384Signature signature(key.get(), Sha384Signature::Mode::Sign);
    feed(signature);
    return signature.SignatureText();
}

// Takes a bare key so that a certificate and a PEM public key lead to the same check. The
// signature text is decoded after the feed, so a malformed one raises once the content has been
// read.
template <class Feed>
bool VerifyWithKey(EVP_PKEY* publicKey, const std::string& signatureText, Feed feed)
{
    Sha384Signature signature(publicKey, Sha384Signature::Mode::Verify);
    feed(signature);
    return signature.Matches(signatureText);
}

template <class Feed>
bool Verify(const std::string& certificateText, const std::string& signatureText, Feed feed)
{
    X509Ptr certificate = ReadCertificatePem(certificateText);
    // Borrowed from the certificate, which must therefore stay alive until VerifyWithKey returns;
    // it is not freed here.
    EVP_PKEY* publicKey = X509_get0_pubkey(certificate.get());
    if (publicKey == nullptr) {
        EOpenSSLException::Raise("Le certificat n'a pas de clé publique lisible",
                                 EOpenSSLException::Code::Certificate);
    }
    return VerifyWithKey(publicKey, signatureText, feed);
}

// Each random byte read as the character of that code, written in UTF-8.
std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string text;
    // Twice the input is the longest possible result, so the text does not reallocate while it
    // grows. A reallocation would leave a copy of the secret in freed memory, out of reach of the
    // caller's ScopedWipe.
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            text += byte;
        } else {
            // Two bytes are enough up to 0xFF: 0xE9 becomes 0xC3 then 0xA9.
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

// Standard Base64 ("+", "/"), as the random texts have always used.
std::string StandardBase64(const std::string& bytes)
{
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock adds and the resize removes: 10 bytes need 16 + 1.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

} // namespace

std::string TOpenSSL::GetAleatChaine(std::size_t NbCaractere)
{
    // UTF-8 may double the bytes and Base64 adds a third, so a text can reach about 8/3 of
    // NbCaractere. Limiting it to a quarter of INT_MAX keeps the lengths passed to OpenSSL as int
    // in range.
    if (NbCaractere > static_cast<std::size_t>(INT_MAX) / 4) {
        throw EOpenSSLException("Texte aléatoire trop long", EOpenSSLException::Code::Random);
    }
    std::string bytes(NbCaractere, '\0');
    ScopedWipe wipeBytes(bytes);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size())) != 1) {
        EOpenSSLException::Raise("Le générateur aléatoire n'a pas répondu", EOpenSSLException::Code::Random);
    }
    std::string utf8 = Latin1ToUtf8(bytes);
    ScopedWipe wipeUtf8(utf8);
    std::string encoded = StandardBase64(utf8);
    ScopedWipe wipeEncoded(encoded);
    // There are always enough characters, and the cut leaves no "=" padding: 12 bytes become 12 to
    // 24 in UTF-8, then 16 to 32 in Base64, of which 12 are kept. The copy is made before the
    // wipes run and belongs to the caller.
    return encoded.substr(0, NbCaractere);
}

void TOpenSSL::CreerCertificat(const std::filesystem::path& RacineFile, const std::string& PassWord,
                               int TailleRSA, int DureeEnJour)
{
    PKeyPtr key = GenerateRsaKey(TailleRSA);
    // Enciphered once, before the first write, so an empty password raises with no file created.
    // The same text goes into "_private.pem" and at the end of "_cert.pem", which lets SigningKey
    // work from the certificate text alone.
    const std::string privateKey = PrivateKeyPem(key.get(), PassWord);
    // Private from their creation: the certificate file carries the private key too.
    constexpr mode_t kKeyFileMode = 0600;
    WriteFileBytes(WithSuffix(RacineFile, "_private.pem"), privateKey, kKeyFileMode);
    WriteFileBytes(WithSuffix(RacineFile, "_public.pem"), PublicKeyPem(key.get()), kKeyFileMode);
    X509Ptr certificate = SelfSignedCertificate(key.get(), DureeEnJour);
    WriteFileBytes(WithSuffix(RacineFile, "_cert.pem"), CertificatePem(certificate.get()) + privateKey,
                   kKeyFileMode);
}

// The texts are not parsed here and the private key stays enciphered; a file that cannot be opened
// raises.
TCertificateSet TOpenSSL::GetCertificat(const std::filesystem::path& RacineFile)
{
    return {ReadPemFileWithCrLf(WithSuffix(RacineFile, "_private.pem")),
            ReadPemFileWithCrLf(WithSuffix(RacineFile, "_public.pem")),
            ReadPemFileWithCrLf(WithSuffix(RacineFile, "_cert.pem"))};
}

std::string TOpenSSL::GetSignature(std::string_view Buffer, const std::string& Certificat,
                                   const std::string& PassWord)
{
    return Sign(Certificat, PassWord, [&](Sha384Signature& signature) { signature.Update(Buffer); });
}

bool TOpenSSL::CheckSignature(std::string_view Buffer, const std::string& Certificat,
                              const std::string& Signature)
{
    return Verify(Certificat, Signature, [&](Sha384Signature& signature) { signature.Update(Buffer); });
}

// The result also passes CheckSignature over the same bytes held in memory, because the limits of
// the pieces do not enter into the digest.
std::string TOpenSSL::GetFileSignature(const std::filesystem::path& FileName, const std::string& Certificat,
                                       const std::string& PassWord)
{
    return Sign(Certificat, PassWord,
                [&](Sha384Signature& signature) { signature.UpdateFromFile(FileName); });
}

bool TOpenSSL::CheckFileSignature(const std::filesystem::path& FileName, const std::string& Certificat,
                                  const std::string& Signature)
{
    return Verify(Certificat, Signature,
                  [&](Sha384Signature& signature) { signature.UpdateFromFile(FileName); });
}

// Needs no certificate: the text of the "_public.pem" file written by CreerCertificat is enough.
bool TOpenSSL::CheckFileSignatureCle(const std::filesystem::path& FileName, const std::string& ClePublique,
                                     const std::string& Signature)
{
    PKeyPtr key = ReadPublicKeyPem(ClePublique);
    return VerifyWithKey(key.get(), Signature,
                         [&](Sha384Signature& signature) { signature.UpdateFromFile(FileName); });
}

} // namespace ardela::foundation
