#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace ardela::foundation {

// Owning handles of the OpenSSL objects the wrapper uses, freed by their own free routine.
template <auto Free>
struct OpenSSLFree {
    template <class T>
    void operator()(T* handle) const noexcept
    {
        Free(handle);
    }
};

using PKeyPtr = std::unique_ptr<EVP_PKEY, OpenSSLFree<&EVP_PKEY_free>>;
using PKeyContextPtr = std::unique_ptr<EVP_PKEY_CTX, OpenSSLFree<&EVP_PKEY_CTX_free>>;
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, OpenSSLFree<&EVP_MD_CTX_free>>;
using X509Ptr = std::unique_ptr<X509, OpenSSLFree<&X509_free>>;
using BioPtr = std::unique_ptr<BIO, OpenSSLFree<&BIO_free_all>>;
using BigNumPtr = std::unique_ptr<BIGNUM, OpenSSLFree<&BN_free>>;

} // namespace ardela::foundation
