#pragma once

#include "server/keystore/key_store.h"
#include "server/keystore/key_wire.h"

#include <memory>
#include <string>

namespace ardela::data {
class THttpTransport;
}

namespace ardela::server {

// The rows of a remote key server, over HTTPS with the account of "Keys.json".
class KeyStoreRemote : public KeyStore {
public:
    // Checks that the server answers and accepts the account; raises EKeyRecord otherwise.
    KeyStoreRemote(const std::string& host, int port, TIdentificationKey compte, const std::string& caFile);
    ~KeyStoreRemote() override;

    std::optional<std::string> Read(TTypeKeyRecord keyType, const std::string& reference) override;
    void Write(TTypeKeyRecord keyType, const std::string& reference, const std::string& data) override;

private:
    // Raises for an answer other than 200 (and 404 when `absentOk`).
    static void Verifie(long status, const std::string& body, bool absentOk);

    std::unique_ptr<data::THttpTransport> transport_;
    std::string identification_; // the "Authorization" header line
    std::mutex mutex_;           // one kept-alive link for every thread
};

} // namespace ardela::server
