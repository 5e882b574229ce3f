/*
 * Makes each certificate set on the first call that asks for it and keeps it for the rest of the
 * process, so later callers share one set by const reference.
 */
#include "testing/foundation/test_certificates.h"

#include "testing/foundation/temp_folder.h"

namespace ardela::testing {

namespace {

constexpr int kTestKeyBits = 1024;
constexpr int kTestValidityDays = 30;

TestCertificate MakeCertificate(const std::string& password)
{
    TempFolder folder;
    const auto root = folder.path() / "Certif";
    foundation::TOpenSSL::CreerCertificat(root, password, kTestKeyBits, kTestValidityDays);
    // The set is read before the folder, with the files in it, is removed on return.
    return {password, foundation::TOpenSSL::GetCertificat(root)};
}

} // namespace

const TestCertificate& SignerCertificate()
{
    static const TestCertificate certificate = MakeCertificate("mot de passe du signataire é");
    return certificate;
}

const TestCertificate& ForeignCertificate()
{
    static const TestCertificate certificate = MakeCertificate("autre mot de passe");
    return certificate;
}

} // namespace ardela::testing
