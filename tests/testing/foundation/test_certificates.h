#pragma once

#include "foundation/crypto/open_ssl.h"

#include <string>

namespace ardela::testing {

// Certificate sets made once per test program: key generation is the slow part of these tests.
// The keys are small on purpose; the size is a parameter of the certificate set.
struct TestCertificate {
    std::string PassWord;
    foundation::TCertificateSet Set;
};

const TestCertificate& SignerCertificate();
// A second, unrelated set: its signatures must never pass for the signer's.
const TestCertificate& ForeignCertificate();

} // namespace ardela::testing
