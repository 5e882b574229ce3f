#pragma once

#include "data/connection/qd_connection.h"
#include "data/stores/sql_rest_http.h"
#include "standin_server.h"
#include "testing/foundation/temp_folder.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Client;
}

namespace ardela::data::testing {

// The session token of the logon on that root, logged in over the client as the protocol says
// (GetHassPassword, then Auth); empty when either step is refused.
std::string SessionToken(httplib::Client& client, const std::string& root, const std::string& logon,
                         const std::string& password);

// Logs the client in as the stand-in's operator (a logon of "users.json"), who alone writes a
// base that keeps no users (the reference base, the staff list); raises when refused.
void ConnecteOperateur(TSQLRestHttp& rest, const std::string& logon = "alice",
                       const std::string& password = "secret");

// The ledger tables and a user table, so that the HTTP kind logs in; root "ledger".
std::shared_ptr<const TSQLModel> LedgerModelWithUsers();

// A stand-in on a free loopback port over a fresh folder holding the model's base, with the
// user "alice" (password "secret"); its root "BP" is the reference base unless the model is the
// reference base's. Pauses of the clients are recorded, never slept. Over TLS,
// the clients trust the server's self-signed certificate.
class StandinFixture {
public:
    explicit StandinFixture(std::shared_ptr<const TSQLModel> model = LedgerModelWithUsers(),
                            bool tls = false);
    ~StandinFixture();

    // A kind-8 connection to the model's base, not yet connected.
    std::unique_ptr<TQDConnection> Connection(const std::string& user = "alice",
                                              const std::string& password = "secret") const;
    // The recorded calls whose path ends with "/" + name.
    std::vector<standin::RecordedCall> CallsTo(const std::string& name) const;

    std::shared_ptr<const TSQLModel> model;
    ardela::testing::TempFolder folder;
    bool https;
    std::optional<standin::StandinServer::TlsFiles> tlsFiles;
    standin::StandinServer server;
    int port = 0;
    std::vector<std::chrono::milliseconds> waits;

private:
    THttpClientSettings saved_;
};

} // namespace ardela::data::testing
