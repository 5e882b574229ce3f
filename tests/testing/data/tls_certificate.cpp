/*
 * Makes a throwaway RSA key and a certificate signed with that same key, and leaves both as PEM
 * files in the caller's folder. Nothing is written until the signature has succeeded, so a failure
 * while building leaves no files behind. Check turns a failed step into an exception, and the
 * owners free the OpenSSL objects on that path too.
 */
#include "testing/data/tls_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>

namespace ardela::data::testing {

namespace {

template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

void Check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("certificat de test : ") + what);
    }
}

void AddExtension(X509* certificate, int nid, const char* value)
{
    // The certificate stands as issuer and subject alike, since it signs itself. No configuration
    // database is set, so value must hold the whole extension text.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    Check(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "extension");
}

void WritePem(const std::filesystem::path& file, const std::function<int(FILE*)>& write)
{
    FILE* out = std::fopen(file.c_str(), "wb");
    Check(out != nullptr, "ouverture");
    const int written = write(out);
    // The file is closed before the result is tested, so a failed write still releases it, and an
    // error that shows only at the final flush raises as well.
    Check(std::fclose(out) == 0 && written == 1, "écriture");
}

} // namespace

TlsCertificate WriteTlsCertificate(const std::filesystem::path& folder)
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_RSA_gen(2048));
    Owned<X509, X509_free> certificate(X509_new());
    Check(key && certificate, "allocation");
    X509* x = certificate.get();
    // Versions count from zero: 2 means X.509 v3, the one that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from an hour ago to a day ahead, in seconds, which leaves room for a small clock
    // difference.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 86400);
    X509_set_pubkey(x, key.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                               -1, -1, 0);
    X509_set_issuer_name(x, name);
    AddExtension(x, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(x, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    Check(X509_sign(x, key.get(), EVP_sha256()) > 0, "signature");

    const TlsCertificate files{folder / "server_cert.pem", folder / "server_key.pem"};
    WritePem(files.Certificate, [&](FILE* f) { return PEM_write_X509(f, x); });
    WritePem(files.PrivateKey, [&](FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return files;
}

} // namespace ardela::data::testing
