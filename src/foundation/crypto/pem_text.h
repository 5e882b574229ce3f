#pragma once

#include "foundation/crypto/open_ssl_handles.h"

#include <string>
#include <string_view>

namespace ardela::foundation {

// PEM texts in and out of OpenSSL objects. Private keys only ever leave as PKCS#8 enciphered with
// AES-256 under a password; reading one without its password fails.

std::string PrivateKeyPem(EVP_PKEY* key, const std::string& password);
std::string PublicKeyPem(EVP_PKEY* key);
std::string CertificatePem(X509* certificate);

// The first private key of the text (other PEM blocks, such as the certificate, are skipped).
PKeyPtr ReadPrivateKeyPem(std::string_view text, const std::string& password);
// The first certificate of the text.
X509Ptr ReadCertificatePem(std::string_view text);
// The first public key (SubjectPublicKeyInfo) of the text.
PKeyPtr ReadPublicKeyPem(std::string_view text);

} // namespace ardela::foundation
