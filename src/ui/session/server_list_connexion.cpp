/*
 * Answers the login dialog's calls, made by server index, from one server list held in memory.
 * Lookups by index go through `Server`, so an unknown index raises an exception instead of giving
 * empty data. `Save` writes the list back to the file it was read from.
 */
#include "ui/session/server_list_connexion.h"

#include "session/login/reglages_connexion.h"
#include "ui/session/list_server_form.h"

#include <utility>

namespace ardela::ui {

ServerListConnexion::ServerListConnexion(std::string fileName) : fileName_(std::move(fileName))
{
    FServers.LoadFromJSON(fileName_);
    FServers.AddDefaultServers();
}

session::TServer& ServerListConnexion::Server(int server) const
{
    auto* found = FServers.GetServer(server);
    if (found == nullptr) {
        throw session::EServerList("Serveur " + std::to_string(server) + " absent de la liste");
    }
    return *found;
}

std::string ServerListConnexion::Name(int server) const
{
    return Server(server).Name;
}

std::string ServerListConnexion::URI(int server) const
{
    return Server(server).URI;
}

std::vector<std::string> ServerListConnexion::Logins(int server) const
{
    std::vector<std::string> emails;
    Server(server).LoginsToStrings(emails);
    return emails;
}

std::optional<TLoginConnexion> ServerListConnexion::FindLogin(int server, const std::string& email) const
{
    const auto& found = Server(server);
    const int index = found.FindLogin(email);
    // Index 0 is a valid hit; only a negative one means that the e-mail has no login here.
    if (index < 0) {
        return std::nullopt;
    }
    const auto& login = *found.Logins[static_cast<std::size_t>(index)];
    return TLoginConnexion{login.Email, login.Password, login.Base};
}

void ServerListConnexion::AddLogins(int server, const TLoginConnexion& login)
{
    auto& saved = Server(server).AddLogins(login.Email);
    // Without a key the entry gets an empty password, which also replaces one it already held.
    saved.Password = session::ReglagesConnexion().CleConnexion.empty() ? std::string() : login.Password;
    saved.Base = login.Base;
}

bool ServerListConnexion::Editer(QWidget* parent)
{
    if (!TListServerForm::Execute(FServers, parent)) {
        return false;
    }
    // The edited list gets the default servers again; a cancelled edit returns before this.
    FServers.AddDefaultServers();
    return true;
}

} // namespace ardela::ui
