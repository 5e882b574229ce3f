#pragma once

#include <string>

namespace ardela::foundation {

// Settings of the OpenSSL wrapper: the publisher written into certificates and signed packages, and
// the key-store reference of the package-signing certificate. The configuration loads them at start.
struct TOpenSSLSettings {
    std::string EditeurNom = "ArDeLa";
    std::string EditeurAdresse;
    std::string EditeurLocalite;
    std::string EditeurOrganisation = "ArDeLa";
    std::string EditeurEMail;
    std::string PageInformationCertificat; // the publisher's page that explains the certificate
    std::string ReferenceCertificatSignature = "L05Swxwoizyoa";
};

// The process's settings (the defaults until SetOpenSSLSettings).
const TOpenSSLSettings& OpenSSLSettings();
void SetOpenSSLSettings(TOpenSSLSettings settings);

} // namespace ardela::foundation
