#pragma once

#include "session/login/server_list.h"
#include "ui/session/connection_dialog.h"

#include <string>

namespace ardela::ui {

// The login window's server list over a `TServerList` kept in a file (the user's
// "Serveurs.json"): read when made, the local server first; edited with `TListServerForm`. A
// password is kept for saving only while the connection key is set, since without it none can
// be enciphered.
class ServerListConnexion : public IServeursConnexion {
public:
    explicit ServerListConnexion(std::string fileName);

    int Count() const override { return FServers.Count(); }
    std::string Name(int server) const override;
    std::string URI(int server) const override;
    void Add(const std::string& name, const std::string& uri) override { FServers.Add(name, uri); }
    std::string LastServer() const override { return FServers.LastServer; }
    void SetLastServer(const std::string& name) override { FServers.LastServer = name; }
    std::vector<std::string> Logins(int server) const override;
    std::optional<TLoginConnexion> FindLogin(int server, const std::string& email) const override;
    void AddLogins(int server, const TLoginConnexion& login) override;
    void Save() override { FServers.SaveToJSON(fileName_); }
    bool Editer(QWidget* parent) override;

    const session::TServerList& Servers() const { return FServers; }

private:
    session::TServer& Server(int server) const;

    std::string fileName_;
    session::TServerList FServers;
};

} // namespace ardela::ui
