#pragma once

#include "testing/data/tls_certificate.h"
#include "testing/foundation/test_certificates.h"

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ardela::data::testing {

// How the update server sends a file.
enum class Envoi {
    Entier,  // whole, ranges honoured
    Tronque, // announces the whole length, sends half and closes
    Silence, // sends the first half, then nothing
};

// The maker's update server as a local HTTPS server with a certificate of the test's own
// ("Certificat()", to be trusted through the settings).
class ServeurMiseAJour {
public:
    explicit ServeurMiseAJour(const std::filesystem::path& dossier);
    ~ServeurMiseAJour();
    ServeurMiseAJour(const ServeurMiseAJour&) = delete;
    ServeurMiseAJour& operator=(const ServeurMiseAJour&) = delete;

    void Publie(const std::string& chemin, std::string contenu, Envoi envoi = Envoi::Entier);
    // The file and its detached signature (chemin + ".sig") by the given key.
    void PublieSigne(const std::string& chemin, const std::string& contenu,
                     const ardela::testing::TestCertificate& cle, Envoi envoi = Envoi::Entier);
    // The "Range" header of each request, in order ("" without one).
    std::vector<std::string> Plages();
    std::string Racine() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::string Http() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::filesystem::path& Certificat() const { return tls_.Certificate; }

private:
    void Sert(const httplib::Request& requete, httplib::Response& reponse);

    TlsCertificate tls_;
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable reveil_;
    bool arret_ = false;
    std::map<std::string, std::pair<std::string, Envoi>> fichiers_;
    std::vector<std::string> plages_;
};

} // namespace ardela::data::testing
