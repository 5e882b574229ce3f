// Hostile PEM texts for the readers of certificates and enciphered private keys: the only
// failure allowed is EOpenSSLException, and what reads writes and reads again to the same text.
#include "foundation/crypto/open_ssl_exception.h"
#include "foundation/crypto/pem_text.h"
#include "testing/foundation/test_certificates.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The password of the seeds' keys.
    const std::string& password = ardela::testing::SignerCertificate().PassWord;
    try {
        const X509Ptr certificate = ReadCertificatePem(text);
        const std::string once = CertificatePem(certificate.get());
        if (CertificatePem(ReadCertificatePem(once).get()) != once) {
            __builtin_trap();
        }
    } catch (const EOpenSSLException&) {
    }
    try {
        const PKeyPtr key = ReadPrivateKeyPem(text, password);
        const std::string pub = PublicKeyPem(key.get());
        const PKeyPtr again = ReadPrivateKeyPem(PrivateKeyPem(key.get(), password), password);
        if (PublicKeyPem(again.get()) != pub) {
            __builtin_trap();
        }
    } catch (const EOpenSSLException&) {
    }
    return 0;
}
