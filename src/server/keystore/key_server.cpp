/*
 * Answers HTTPS requests for the rows of a KeyStore. The constructor loads the certificate and
 * sets the routes, Start binds the port and hands the accept loop to a listener thread, and Stop
 * or the destructor ends it. Requests for rows pass through Authentifie, which checks the account
 * and turns exceptions into JSON errors; the time stamp alone needs no account. Handlers run at
 * once on several pool threads, so the store has to accept concurrent calls, and it must outlive
 * the server.
 */
#include "server/keystore/key_server.h"

#include "foundation/crypto/scoped_wipe.h"
#include "foundation/work/listener_thread.h"
#include "server/keystore/key_errors.h"
#include "server/keystore/key_store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <ctime>
#include <thread>

namespace ardela::server {
namespace {

constexpr int kThreads = 32;
// A write holds a reference and a secret of bounded sizes, in JSON.
constexpr std::size_t kMaxBody = 4 * kMaxDataKey;
constexpr const char* kJson = "application/json";

// KeyStoreRemote reads "errorText" from this body to build its own exception message.
void Erreur(httplib::Response& response, int status, const std::string& message)
{
    response.status = status;
    response.set_content(nlohmann::json{{"errorCode", status}, {"errorText", message}}.dump(), kJson);
}

// SHA-256 gives 32 bytes for any text, which lets Egaux compare texts of different lengths.
std::array<unsigned char, 32> Empreinte(const std::string& text)
{
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

// Compares digests so that neither the length nor the first differing byte shows in the time.
bool Egaux(const std::string& a, const std::string& b)
{
    const auto da = Empreinte(a);
    const auto db = Empreinte(b);
    return CRYPTO_memcmp(da.data(), db.data(), da.size()) == 0;
}

// Local time without an offset, 19 characters long. localtime_r fills a variable of the caller, as
// several pool threads may ask at once.
std::string Horodatage()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> text{};
    const std::size_t size = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &local);
    return {text.data(), size};
}

} // namespace

struct KeyServer::State {
    State(KeyStore& s, TIdentificationKey c, const std::string& certificat, const std::string& cle)
        : store(s), compte(std::move(c)), server(certificat.c_str(), cle.c_str())
    {}
    // The destructor of KeyServer stops the listener before this runs, so no request is still
    // comparing the password.
    ~State() { foundation::WipeSecret(compte.Password); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // An absent header arrives as an empty text, which LitIdentification refuses.
    bool Admis(const httplib::Request& request) const
    {
        auto presented = LitIdentification(request.get_header_value("Authorization"));
        if (!presented) {
            return false;
        }
        foundation::ScopedWipe wipe(presented->Password);
        // Both comparisons are made before the result is combined, so a wrong login costs the same
        // work as a wrong password.
        const bool loginOk = Egaux(presented->Login, compte.Login);
        const bool passwordOk = Egaux(presented->Password, compte.Password);
        return !compte.Password.empty() && loginOk && passwordOk;
    }

    // Runs an authenticated request; the failures of the store answer without their detail.
    template <class F>
    void Authentifie(const httplib::Request& request, httplib::Response& response, F&& run)
    {
        if (!Admis(request)) {
            Erreur(response, 401, "Identifiant ou mot de passe refusé");
            return;
        }
        try {
            run();
        } catch (const EKeyRecord& e) {
            // A format error concerns what the client sent, so its text goes back with 400; other
            // failures give only a general message.
            if (e.code() == static_cast<int>(TErreurKeyRecord::Format)) {
                Erreur(response, 400, e.what());
            } else {
                Erreur(response, 500, "Erreur du serveur de clés");
            }
        } catch (const std::exception&) {
            Erreur(response, 500, "Erreur du serveur de clés");
        }
    }

    KeyStore& store;
    TIdentificationKey compte;
    httplib::SSLServer server;
    foundation::ListenerThread listener;
};

KeyServer::KeyServer(KeyStore& store, TIdentificationKey compte, const std::string& certificatTLS,
                     const std::string& cleTLS, std::string controlOrigin)
    : state_(std::make_unique<State>(store, std::move(compte), certificatTLS, cleTLS))
{
    auto& server = state_->server;
    // The library doesn't throw for files it can't load, so the failure is raised here, before any
    // port is bound.
    if (!server.is_valid()) {
        throw EKeyRecord("TSQLKeyRecord : certificat ou clé TLS du serveur de clés illisible",
                         TErreurKeyRecord::Reglage);
    }
    server.set_default_headers({{"Access-Control-Allow-Origin", std::move(controlOrigin)}});
    server.set_payload_max_length(kMaxBody);
    // The library takes ownership of the pool returned here and deletes it.
    server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    server.set_read_timeout(5, 0);
    // An open connection occupies a pool thread even while idle; after five seconds without a new
    // request the thread is free for another client.
    server.set_keep_alive_timeout(5);

    // Open without an account: the remote client calls it first to tell an unreachable server from
    // a refused login.
    server.Get("/root/TimeStamp", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Horodatage(), "text/plain; charset=utf-8");
    });
    server.Post("/root/Auth", [this](const httplib::Request& request, httplib::Response& response) {
        state_->Authentifie(request, response, [&] {
            response.set_content(nlohmann::json{{"result", {{"UserName", state_->compte.Login}}}}.dump(),
                                 kJson);
        });
    });
    server.Get("/root/KeyRecord", [this](const httplib::Request& request, httplib::Response& response) {
        state_->Authentifie(request, response, [&] {
            // Repeated names count too: KeyType given twice makes two parameters but is refused,
            // since its own count is 2.
            if (request.params.size() != 2 || request.params.count("KeyType") != 1 ||
                request.params.count("Reference") != 1) {
                Erreur(response, 400, "TSQLKeyRecord : requête illisible");
                return;
            }
            const TTypeKeyRecord keyType = LitKeyType(request.get_param_value("KeyType"));
            const std::string reference = request.get_param_value("Reference");
            // The local store's Read doesn't check the reference, so the bounds are applied here.
            KeyStore::CheckRow(reference, {});
            std::optional<std::string> data = state_->store.Read(keyType, reference);
            // The remote client takes this 404 as "no such row" and not as a failure.
            if (!data) {
                Erreur(response, 404, "Aucune clé");
                return;
            }
            foundation::ScopedWipe wipe(*data);
            response.set_content(TexteReponseData(*data), kJson);
        });
    });
    server.Put("/root/KeyRecord", [this](const httplib::Request& request, httplib::Response& response) {
        state_->Authentifie(request, response, [&] {
            // Also checks the sizes, so the row is within its bounds before the store sees it.
            TRequeteKeyRecord requete = LitRequeteEcriture(request.body);
            foundation::ScopedWipe wipe(requete.Data);
            state_->store.Write(requete.KeyType, requete.Reference, requete.Data);
            response.set_content(nlohmann::json{{"result", true}}.dump(), kJson);
        });
    });
}

KeyServer::~KeyServer()
{
    // Comes before state_ is destroyed, because the handlers and the accept loop still use it.
    Stop();
}

int KeyServer::Start(const std::string& host, int port)
{
    auto& server = state_->server;
    // Both ways of binding end in one number: the port the system chose for 0, the requested port
    // when it was free, or -1.
    const int bound =
        port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        throw EKeyRecord("TSQLKeyRecord : port " + std::to_string(port) +
                             " indisponible pour le serveur de clés",
                         TErreurKeyRecord::Serveur);
    }
    // The port is already bound by the caller's thread, so a busy port is reported by Start
    // itself; only the accept loop runs on the listener thread. The second function is how the
    // listener ends that loop.
    state_->listener.Start([&server] { server.listen_after_bind(); }, [&server] { server.stop(); });
    return bound;
}

void KeyServer::Stop()
{
    state_->listener.Stop();
}

} // namespace ardela::server
