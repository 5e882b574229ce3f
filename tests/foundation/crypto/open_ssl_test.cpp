#include "foundation/crypto/open_ssl.h"

#include "foundation/crypto/open_ssl_exception.h"
#include "foundation/crypto/open_ssl_settings.h"
#include "foundation/crypto/pem_text.h"
#include "foundation/text/base64.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_certificates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <set>

namespace ardela::foundation {
namespace {

using testing::ForeignCertificate;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::SignerCertificate;
using testing::TempFolder;

constexpr std::string_view kStandardBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

TEST(OpenSSLRandom, GivesTheAskedNumberOfBase64Characters)
{
    for (std::size_t length : {0u, 1u, 2u, 3u, 40u, 70u, 1000u}) {
        const std::string text = TOpenSSL::GetAleatChaine(length);
        EXPECT_EQ(text.size(), length);
        EXPECT_EQ(text.find_first_not_of(kStandardBase64), std::string::npos) << text;
    }
}

TEST(OpenSSLRandom, TwoTextsDiffer)
{
    std::set<std::string> texts;
    for (int i = 0; i < 20; ++i) {
        texts.insert(TOpenSSL::GetAleatChaine(70));
    }
    EXPECT_EQ(texts.size(), 20u);
}

// Each random byte is one character written in UTF-8 before the Base64 step: decoded, the text is
// UTF-8 of characters below 256, and high bytes do occur.
TEST(OpenSSLRandom, EncodesTheBytesAsUtf8Characters)
{
    const std::string text = TOpenSSL::GetAleatChaine(4000);
    const std::string bytes = Base64Decode(text);
    std::size_t highCharacters = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const auto next = static_cast<unsigned char>(bytes[i + 1]);
        if (byte >= 0x80) {
            ASSERT_TRUE(byte == 0xC2 || byte == 0xC3) << i;
            ASSERT_TRUE(next >= 0x80 && next <= 0xBF) << i;
            ++highCharacters;
            ++i;
        }
    }
    EXPECT_GT(highCharacters, 100u);
}

TEST(OpenSSLCertificate, WritesTheThreeFilesWithTheKeyOnlyEnciphered)
{
    TempFolder folder;
    const auto root = folder.path() / "Certif";
    TOpenSSL::CreerCertificat(root, "secret", 1024, 10);
    for (const char* suffix : {"_private.pem", "_public.pem", "_cert.pem"}) {
        EXPECT_TRUE(std::filesystem::exists(folder.path() / (std::string("Certif") + suffix))) << suffix;
    }

    for (const char* suffix : {"_private.pem", "_cert.pem"}) {
        const std::string text = TempFolder::Read(folder.path() / (std::string("Certif") + suffix));
        EXPECT_THAT(text, HasSubstr("-----BEGIN ENCRYPTED PRIVATE KEY-----")) << suffix;
        EXPECT_THAT(text, Not(HasSubstr("-----BEGIN PRIVATE KEY-----"))) << suffix;
        EXPECT_THAT(text, Not(HasSubstr("-----BEGIN RSA PRIVATE KEY-----"))) << suffix;
    }
    EXPECT_THAT(TempFolder::Read(folder.path() / "Certif_public.pem"), Not(HasSubstr("PRIVATE")));
}

TEST(OpenSSLCertificate, KeyFilesArePrivate)
{
    TempFolder folder;
    TOpenSSL::CreerCertificat(folder.path() / "Certif", "secret", 1024, 10);
    for (const char* suffix : {"_private.pem", "_public.pem", "_cert.pem"}) {
        const auto permissions =
            std::filesystem::status(folder.path() / (std::string("Certif") + suffix)).permissions();
        EXPECT_EQ(permissions, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << suffix;
    }
}

TEST(OpenSSLCertificate, TextsHaveCrLfLineEndsAndTheCertificateComesFirst)
{
    const TCertificateSet& set = SignerCertificate().Set;
    for (const std::string* text : {&set.PrivateKey, &set.PublicKey, &set.Certificat}) {
        ASSERT_FALSE(text->empty());
        for (std::size_t at = text->find('\n'); at != std::string::npos; at = text->find('\n', at + 1)) {
            ASSERT_EQ((*text)[at - 1], '\r');
        }
    }
    EXPECT_EQ(set.Certificat.rfind("-----BEGIN CERTIFICATE-----\r\n", 0), 0u);
    EXPECT_THAT(set.Certificat, HasSubstr("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
    EXPECT_EQ(set.PublicKey.rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
}

TEST(OpenSSLCertificate, PrivateKeyReadsOnlyWithItsPassword)
{
    const testing::TestCertificate& signer = SignerCertificate();
    for (const std::string* text : {&signer.Set.PrivateKey, &signer.Set.Certificat}) {
        EXPECT_TRUE(ReadPrivateKeyPem(*text, signer.PassWord));
        for (const char* wrong : {"", "mauvais", "mot de passe du signataire"}) {
            EXPECT_THROW(ReadPrivateKeyPem(*text, wrong), EOpenSSLException) << wrong;
        }
    }
}

TEST(OpenSSLCertificate, IsSelfSignedWithTheSubjectAndValidity)
{
    TOpenSSLSettings settings;
    settings.EditeurLocalite = "Lyon";
    settings.EditeurOrganisation = "Éditeur";
    settings.EditeurEMail = "contact@example.org";
    SetOpenSSLSettings(settings);
    TempFolder folder;
    TOpenSSL::CreerCertificat(folder.path() / "Certif", "secret", 1024, 10800);
    SetOpenSSLSettings({});
    const X509Ptr certificate =
        ReadCertificatePem(TOpenSSL::GetCertificat(folder.path() / "Certif").Certificat);

    char line[512];
    X509_NAME_oneline(X509_get_subject_name(certificate.get()), line, sizeof line);
    EXPECT_STREQ(line,
                 "/C=FR/ST=France/L=Lyon/O=\\xC3\\x89diteur/CN=ArDeLaWeb/emailAddress=contact@example.org");
    EXPECT_EQ(
        X509_NAME_cmp(X509_get_subject_name(certificate.get()), X509_get_issuer_name(certificate.get())), 0);
    EXPECT_EQ(X509_verify(certificate.get(), X509_get0_pubkey(certificate.get())), 1);
    EXPECT_EQ(X509_get_signature_nid(certificate.get()), NID_sha256WithRSAEncryption);
    EXPECT_EQ(EVP_PKEY_get_bits(X509_get0_pubkey(certificate.get())), 1024);

    int days = 0;
    int seconds = 0;
    ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(certificate.get()),
                             X509_get0_notAfter(certificate.get())),
              1);
    EXPECT_EQ(days, 10800);
    EXPECT_EQ(seconds, 0);
}

TEST(OpenSSLCertificate, RefusesWhatCannotMakeACertificate)
{
    TempFolder folder;
    EXPECT_THROW(TOpenSSL::CreerCertificat(folder.path() / "a", "", 1024, 10), EOpenSSLException);
    EXPECT_THROW(TOpenSSL::CreerCertificat(folder.path() / "b", "secret", 0, 10), EOpenSSLException);
    EXPECT_THROW(TOpenSSL::CreerCertificat(folder.path() / "c", "secret", 1024, 0), EOpenSSLException);
    EXPECT_THROW(TOpenSSL::CreerCertificat(folder.path() / "absent" / "d", "secret", 1024, 10),
                 EOpenSSLException);
    EXPECT_THROW(TOpenSSL::GetCertificat(folder.path() / "e"), EOpenSSLException);
}

// What the key store does for a new owner: a 70-character random password, a 2048-bit set valid
// 10800 days, the three texts read back; the texts alone then sign and check.
TEST(OpenSSLCertificate, KeyStoreSetSignsWithItsRandomPassword)
{
    TempFolder folder;
    const std::string password = TOpenSSL::GetAleatChaine(70);
    TOpenSSL::CreerCertificat(folder.path() / "Certif", password, 2048, 10800);
    const TCertificateSet set = TOpenSSL::GetCertificat(folder.path() / "Certif");
    std::filesystem::remove_all(folder.path());

    const std::string signature = TOpenSSL::GetTexteSignature(set.Certificat, "texte", password);
    EXPECT_EQ(signature.size(), 344u); // 256 bytes in Base64
    EXPECT_TRUE(TOpenSSL::CheckTexteSignature("texte", set.Certificat, signature));
    EXPECT_THROW(ReadPrivateKeyPem(set.PrivateKey, password.substr(0, 69)), EOpenSSLException);
}

class OpenSSLSignatureTest : public ::testing::Test {
protected:
    const testing::TestCertificate& signer_ = SignerCertificate();
    const std::string text_ = "Écriture n° 42 : 1 234,56 €";
};

TEST_F(OpenSSLSignatureTest, SignedTextChecksAndAnyChangedByteIsRefused)
{
    const std::string signature =
        TOpenSSL::GetTexteSignature(signer_.Set.Certificat, text_, signer_.PassWord);
    EXPECT_TRUE(TOpenSSL::CheckTexteSignature(text_, signer_.Set.Certificat, signature));
    EXPECT_EQ(signature.find_first_of("+/"), std::string::npos) << signature;
    for (std::size_t at : {std::size_t{0}, text_.size() / 2, text_.size() - 1}) {
        std::string changed = text_;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_FALSE(TOpenSSL::CheckTexteSignature(changed, signer_.Set.Certificat, signature)) << at;
    }
    EXPECT_FALSE(TOpenSSL::CheckTexteSignature(text_ + " ", signer_.Set.Certificat, signature));
}

TEST_F(OpenSSLSignatureTest, TamperedSignatureIsRefused)
{
    const std::string signature = TOpenSSL::GetSignature(text_, signer_.Set.Certificat, signer_.PassWord);
    std::string tampered = signature;
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(TOpenSSL::CheckSignature(text_, signer_.Set.Certificat, tampered));
    // Well-formed but of the wrong length: not this signature either.
    EXPECT_FALSE(TOpenSSL::CheckSignature(text_, signer_.Set.Certificat, signature.substr(0, 40)));
}

TEST_F(OpenSSLSignatureTest, ForeignCertificateSignatureIsRefused)
{
    const testing::TestCertificate& foreign = ForeignCertificate();
    const std::string foreignSignature =
        TOpenSSL::GetSignature(text_, foreign.Set.Certificat, foreign.PassWord);
    EXPECT_TRUE(TOpenSSL::CheckSignature(text_, foreign.Set.Certificat, foreignSignature));
    EXPECT_FALSE(TOpenSSL::CheckSignature(text_, signer_.Set.Certificat, foreignSignature));
}

TEST_F(OpenSSLSignatureTest, TextThatIsNoSignatureRaises)
{
    for (const char* notASignature : {"", "pas une signature", "ab+/cd==", "abc"}) {
        EXPECT_THROW(TOpenSSL::CheckSignature(text_, signer_.Set.Certificat, notASignature),
                     EOpenSSLException)
            << notASignature;
    }
}

TEST_F(OpenSSLSignatureTest, SigningNeedsTheRightPasswordAndAMatchingKey)
{
    EXPECT_THROW(TOpenSSL::GetSignature(text_, signer_.Set.Certificat, "mauvais"), EOpenSSLException);
    EXPECT_THROW(TOpenSSL::GetSignature(text_, signer_.Set.PublicKey, signer_.PassWord), EOpenSSLException);

    // The signer's certificate with the foreign key: a signature the certificate would not vouch for.
    const std::string certificateOnly =
        signer_.Set.Certificat.substr(0, signer_.Set.Certificat.find("-----BEGIN ENCRYPTED"));
    const std::string mismatched = certificateOnly + ForeignCertificate().Set.PrivateKey;
    try {
        TOpenSSL::GetSignature(text_, mismatched, ForeignCertificate().PassWord);
        FAIL() << "a key that does not match the certificate signed";
    } catch (const EOpenSSLException& error) {
        EXPECT_EQ(error.code(), static_cast<int>(EOpenSSLException::Code::KeyMismatch));
    }
}

TEST_F(OpenSSLSignatureTest, FileSignatureIsTheSignatureOfItsBytes)
{
    TempFolder folder;
    // Sizes around the read block, where a block loop loses or repeats bytes.
    for (std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 200000u}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i * 131) % 251);
        }
        const auto file = folder.Write("data.bin", bytes);
        const std::string signature =
            TOpenSSL::GetFileSignature(file, signer_.Set.Certificat, signer_.PassWord);
        EXPECT_TRUE(TOpenSSL::CheckSignature(bytes, signer_.Set.Certificat, signature)) << size;
        EXPECT_TRUE(TOpenSSL::CheckFileSignature(file, signer_.Set.Certificat, signature)) << size;
    }
}

TEST_F(OpenSSLSignatureTest, TamperedOrMissingFileIsRefused)
{
    TempFolder folder;
    const auto file = folder.Write("programme.bin", std::string(100000, 'x'));
    const std::string signature = TOpenSSL::GetFileSignature(file, signer_.Set.Certificat, signer_.PassWord);

    std::string tampered(100000, 'x');
    tampered[70000] = 'y';
    folder.Write("programme.bin", tampered);
    EXPECT_FALSE(TOpenSSL::CheckFileSignature(file, signer_.Set.Certificat, signature));
    EXPECT_FALSE(TOpenSSL::CheckFileSignature(file, ForeignCertificate().Set.Certificat, signature));
    EXPECT_THROW(
        TOpenSSL::CheckFileSignature(folder.path() / "absent.bin", signer_.Set.Certificat, signature),
        EOpenSSLException);
}

} // namespace
} // namespace ardela::foundation
