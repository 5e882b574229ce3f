/*
 * Reads and writes the server list as JSON and keeps its order, which carries meaning: the local
 * server stands first, and in each server the login last used. Loading is forgiving, since a text
 * of the wrong form leaves an empty list, while saving raises when a password has no key to
 * encipher it. Passwords are clear in memory and pass through EncryptPassword and
 * SetEncryptPassword at the border with the file, so the connection key must be set before a load
 * or a save. ParseServerAddress stands apart and also checks the online address of the settings.
 */
#include "session/login/server_list.h"

#include "data/orm/outside_json.h"
#include "foundation/files/file_util.h"
#include "foundation/text/text_case.h"
#include "session/login/saved_password.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ardela::session {

using nlohmann::ordered_json;

namespace {

// Plain ASCII ranges, so the answer does not depend on the locale; an underscore or an accented
// letter is refused.
bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A host name, or an IPv6 address between brackets.
bool IsHost(std::string_view host)
{
    // Only the characters between the brackets are checked, not the grammar of the address. "[]"
    // is too short for this branch and fails the next test on its bracket.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
                   c == '.';
        });
    }
    return !host.empty() && std::all_of(host.begin(), host.end(), IsHostCharacter) && host.front() != '.' &&
           host.front() != '-';
}

std::optional<int> PortOf(std::string_view text)
{
    // Five digits at most keep std::stoi within an int: "99999" converts and is then refused by
    // the range, and "00080" gives 80.
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int port = std::stoi(std::string(text));
    return port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

// The member as a text; a member of another type makes the whole file unreadable.
std::string TextOf(const ordered_json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end()) {
        return {};
    }
    // Raises a nlohmann exception for a number, a list or null, which LoadFromText catches to drop
    // the whole file.
    return found->get<std::string>();
}

// A missing list is allowed and gives nullptr; a member of another type raises. The pointer leads
// into the given object and is valid only as long as that object lives.
const ordered_json* ArrayOf(const ordered_json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end()) {
        return nullptr;
    }
    if (!found->is_array()) {
        throw EServerList(std::string("Serveurs.json : ") + name + " n'est pas une liste");
    }
    return &*found;
}

const ordered_json& ObjectOf(const ordered_json& value)
{
    if (!value.is_object()) {
        throw EServerList("Serveurs.json : objet attendu");
    }
    return value;
}

} // namespace

std::optional<ServerAddress> ParseServerAddress(const std::string& uri)
{
    ServerAddress address;
    std::string_view rest = uri;
    if (foundation::SameText(rest.substr(0, 8), "https://")) {
        address.Https = true;
        rest.remove_prefix(8);
    } else if (foundation::SameText(rest.substr(0, 7), "http://")) {
        rest.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // Spaces and control characters are refused in the path; the cast to unsigned lets bytes of
    // 0x80 and above pass.
    if (!std::all_of(path.begin(), path.end(),
                     [](char c) { return static_cast<unsigned char>(c) > ' ' && c != 0x7F; })) {
        return std::nullopt;
    }
    const std::size_t colon = authority.rfind(':');
    // The last colon starts a port only when no bracket closes after it. In "[::1]" it belongs to
    // the address and the default port applies; in "[::1]:8080" it follows the bracket and gives
    // 8080. A colon with nothing behind it refuses the address.
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        const auto port = PortOf(authority.substr(colon + 1));
        if (!port) {
            return std::nullopt;
        }
        address.Port = *port;
        authority = authority.substr(0, colon);
    } else {
        address.Port = address.Https ? 443 : 80;
    }
    if (!IsHost(authority)) {
        return std::nullopt;
    }
    address.Host = std::string(authority);
    address.Path = std::string(path);
    return address;
}

std::string TLogin::EncryptPassword() const
{
    if (Password.empty()) {
        return {};
    }
    const std::string& key = ReglagesConnexion().CleConnexion;
    // Tested here so that the caller gets an EServerList and not the general error of
    // EncipherSavedPassword.
    if (key.empty()) {
        throw EServerList("Aucune clé de connexion pour chiffrer les mots de passe enregistrés");
    }
    return EncipherSavedPassword(Password, key);
}

void TLogin::SetEncryptPassword(const std::string& value)
{
    Password = DecipherSavedPassword(value, ReglagesConnexion().CleConnexion);
}

int TServer::FindLogin(const std::string& aLogin) const
{
    const auto found = std::find_if(Logins.begin(), Logins.end(), [&](const std::unique_ptr<TLogin>& login) {
        return login->Email == aLogin;
    });
    return found == Logins.end() ? -1 : static_cast<int>(found - Logins.begin());
}

TLogin& TServer::AddLogins(const std::string& aLogin)
{
    const int index = FindLogin(aLogin);
    if (index < 0) {
        auto login = std::make_unique<TLogin>();
        login->Email = aLogin;
        Logins.insert(Logins.begin(), std::move(login));
    } else {
        // Brings the found login to the front and keeps the order of the others: with a, b, c and
        // index 2 the list becomes c, a, b.
        std::rotate(Logins.begin(), Logins.begin() + index, Logins.begin() + index + 1);
    }
    // The login lives on the heap, so this reference survives later moves within the list, until
    // the login itself is removed.
    return *Logins.front();
}

void TServer::LoginsToStrings(std::vector<std::string>& St) const
{
    St.clear();
    for (const auto& login : Logins) {
        St.push_back(login->Email);
    }
}

// A deep copy, clear passwords included: changes to the copy's logins do not reach the original.
std::unique_ptr<TServer> TServer::CreateCopy() const
{
    auto copy = std::make_unique<TServer>();
    copy->Name = Name;
    copy->URI = URI;
    for (const auto& login : Logins) {
        copy->Logins.push_back(std::make_unique<TLogin>(*login));
    }
    return copy;
}

TServer& TServerList::Add(const std::string& aName, const std::string& aURI)
{
    auto server = std::make_unique<TServer>();
    server->Name = aName;
    server->URI = aURI;
    return Add(std::move(server));
}

// Takes ownership and adds at the end. The pointer must not be null, as it is dereferenced here
// and by the searches.
TServer& TServerList::Add(std::unique_ptr<TServer> Server)
{
    Servers.push_back(std::move(Server));
    return *Servers.back();
}

TServer* TServerList::GetServer(int index) const
{
    return index >= 0 && index < Count() ? Servers[static_cast<std::size_t>(index)].get() : nullptr;
}

TServer* TServerList::GetServer(const std::string& name) const
{
    const auto found =
        std::find_if(Servers.begin(), Servers.end(),
                     [&](const std::unique_ptr<TServer>& server) { return server->Name == name; });
    return found == Servers.end() ? nullptr : found->get();
}

void TServerList::LoadFromJSON(const std::string& FileName)
{
    // Emptied before the file is opened, so a missing file leaves an empty list and not the former
    // one.
    Clear();
    Version = 0;
    LastServer.clear();
    std::ifstream file(FileName, std::ios::binary);
    if (!file) {
        return;
    }
    std::ostringstream text;
    text << file.rdbuf();
    LoadFromText(text.str());
}

void TServerList::LoadFromText(const std::string& text)
{
    Clear();
    Version = 0;
    LastServer.clear();
    const ordered_json json = data::ParseOutsideOrderedJson(text, true);
    if (!json.is_object()) {
        return;
    }
    try {
        const auto version = json.find("Version");
        // The version must be an integer: 1.0 or "1" is ignored. A higher one is read as well, but
        // is held as 1 from then on.
        if (version == json.end() || !version->is_number_integer() || version->get<std::int64_t>() < 1) {
            return;
        }
        // Filled aside and moved over the current list only at the end, so an error halfway leaves
        // the list empty rather than partly read.
        TServerList read;
        read.Version = 1;
        read.LastServer = TextOf(json, "LastServer");
        if (const auto* servers = ArrayOf(json, "Servers")) {
            for (const auto& item : *servers) {
                const auto& object = ObjectOf(item);
                TServer& server = read.Add(TextOf(object, "Name"), TextOf(object, "URI"));
                if (const auto* logins = ArrayOf(object, "Logins")) {
                    for (const auto& entry : *logins) {
                        const auto& fields = ObjectOf(entry);
                        auto login = std::make_unique<TLogin>();
                        login->Email = TextOf(fields, "Email");
                        login->Base = TextOf(fields, "Base");
                        // A password that does not decipher costs only itself: the login stays,
                        // with an empty password.
                        login->SetEncryptPassword(TextOf(fields, "EncryptPassword"));
                        server.Logins.push_back(std::move(login));
                    }
                }
            }
        }
        *this = std::move(read);
    } catch (const nlohmann::json::exception&) {
        // A member of another type: the file is ignored as a whole.
    } catch (const EServerList&) {
    }
}

// Raises EServerList as soon as one login has a password while no connection key is set.
std::string TServerList::SaveToText()
{
    Version = 1;
    ordered_json servers = ordered_json::array();
    for (const auto& server : Servers) {
        ordered_json logins = ordered_json::array();
        for (const auto& login : server->Logins) {
            logins.push_back({{"Email", login->Email},
                              {"EncryptPassword", login->EncryptPassword()},
                              {"Base", login->Base}});
        }
        servers.push_back({{"Name", server->Name}, {"URI", server->URI}, {"Logins", std::move(logins)}});
    }
    const ordered_json json = {
        {"Version", Version}, {"LastServer", LastServer}, {"Servers", std::move(servers)}};
    return json.dump(2);
}

void TServerList::SaveToJSON(const std::string& FileName)
{
    // The text is built before the call, so an error in enciphering leaves the existing file
    // untouched. Mode 0600 gives access to the owner alone.
    foundation::EcritFichierSur(FileName, SaveToText(), 0600);
}

void TServerList::AddDefaultServers()
{
    const auto local = std::find_if(Servers.begin(), Servers.end(),
                                    [](const std::unique_ptr<TServer>& server) { return server->IsLocal(); });
    if (local == Servers.end()) {
        auto server = std::make_unique<TServer>();
        server->Name = kLocalServerName;
        server->URI = kLocalServerUri;
        Servers.insert(Servers.begin(), std::move(server));
    } else {
        // Moves the local server to the front without disturbing the others: A, B, local becomes
        // local, A, B.
        std::rotate(Servers.begin(), local, local + 1);
    }
    const std::string& online = ReglagesConnexion().AdresseServeurEnLigne;
    // The local server is in the list by now, so a size of 1 means that it is alone.
    if (Servers.size() == 1 && !online.empty()) {
        Add(kOnlineServerName, online);
    }
}

} // namespace ardela::session
