/*
 * Runs a local HTTPS server on its own thread and answers GET requests from a map of published
 * files, some of which are cut off or stalled halfway. Sert records each request's Range header
 * before it looks up the path. One mutex guards the map, the records and the stop flag, which the
 * test and the server's threads share.
 */
#include "testing/data/serveur_telechargement.h"

#include "foundation/crypto/open_ssl.h"

#include <chrono>

namespace ardela::data::testing {

ServeurMiseAJour::ServeurMiseAJour(const std::filesystem::path& dossier)
    : tls_(WriteTlsCertificate(dossier)), server_(tls_.Certificate.c_str(), tls_.PrivateKey.c_str())
{
    server_.Get(".*", [this](const httplib::Request& requete, httplib::Response& reponse) {
        Sert(requete, reponse);
    });
    // Binding before the thread starts makes the port known to Racine and Http once the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // a stop sent before the server listens would be lost, and its thread never joined
    for (int essai = 0; essai < 5000 && !server_.is_running(); ++essai) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

ServeurMiseAJour::~ServeurMiseAJour()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so that a stalled send cannot miss it between testing the flag and
        // going to sleep; without the wake-up, the join could last 20 seconds.
        arret_ = true;
    }
    reveil_.notify_all();
    server_.stop();
    thread_.join();
}

void ServeurMiseAJour::Publie(const std::string& chemin, std::string contenu, Envoi envoi)
{
    std::lock_guard lock(mutex_);
    fichiers_[chemin] = {std::move(contenu), envoi};
}

void ServeurMiseAJour::PublieSigne(const std::string& chemin, const std::string& contenu,
                                   const ardela::testing::TestCertificate& cle, Envoi envoi)
{
    Publie(chemin, contenu, envoi);
    // The signature is sent whole even when the file itself is cut off.
    Publie(chemin + ".sig", foundation::TOpenSSL::GetSignature(contenu, cle.Set.Certificat, cle.PassWord));
}

std::vector<std::string> ServeurMiseAJour::Plages()
{
    std::lock_guard lock(mutex_);
    return plages_;
}

void ServeurMiseAJour::Sert(const httplib::Request& requete, httplib::Response& reponse)
{
    std::unique_lock lock(mutex_);
    plages_.push_back(requete.get_header_value("Range"));
    // The request's path starts with a slash, so a file must be published as "/a.bin", not
    // "a.bin".
    const auto it = fichiers_.find(requete.path);
    if (it == fichiers_.end()) {
        reponse.status = 404;
        return;
    }
    // clang 14 cannot capture structured bindings
    const std::string contenu = it->second.first;
    const Envoi envoi = it->second.second;
    // The copies let the lock go before a slow send, which would otherwise block Publie and other
    // requests.
    lock.unlock();
    if (envoi == Envoi::Entier) {
        reponse.set_content(contenu, "application/octet-stream");
        return;
    }
    reponse.set_content_provider(
        contenu.size(), "application/octet-stream",
        [this, contenu, envoi](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // Of 101 bytes, the first 50 are sent; the next call, at offset 50, returns false and
            // httplib gives up the transfer.
            const std::size_t moitie = contenu.size() / 2;
            if (offset < moitie) {
                sink.write(contenu.data() + offset, moitie - offset);
                return true;
            }
            if (envoi == Envoi::Silence) {
                std::unique_lock attente(mutex_);
                reveil_.wait_for(attente, std::chrono::seconds(20), [this] { return arret_; });
            }
            return false;
        });
}

} // namespace ardela::data::testing
