#pragma once

#include "server/keystore/key_wire.h"

#include <memory>
#include <string>

namespace ardela::server {

class KeyStore;

// The key server: the rows of a store over HTTPS for the account of "Keys.json" only
// (docs/protocol.md, "The key server"), on 32 threads.
class KeyServer {
public:
    // The TLS certificate and its clear key are PEM files; an empty account password refuses
    // every request.
    KeyServer(KeyStore& store, TIdentificationKey compte, const std::string& certificatTLS,
              const std::string& cleTLS, std::string controlOrigin);
    ~KeyServer();
    KeyServer(const KeyServer&) = delete;
    KeyServer& operator=(const KeyServer&) = delete;

    // Listens on that address and port (0: a free one) from a thread of its own; answers the port.
    int Start(const std::string& host, int port);
    void Stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ardela::server
