#pragma once

#include "foundation/errors/error.h"
#include "session/login/reglages_connexion.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The server list of the login window, kept in Serveurs.json: the servers, and for each the
// logons used on it with their saved passwords and last bases; its settings and the address
// form of its servers.
namespace ardela::session {

// A refused setting, or a password to save while no key is set.
class EServerList : public foundation::Error {
public:
    using Error::Error;
};

// A server's address, scheme://host[:port][/path] with the scheme http or https; the port is
// the scheme's when not given.
struct ServerAddress {
    bool Https = false;
    std::string Host;
    int Port = 0;
    std::string Path;
};
// None when no host can be taken from the text (the editor's "L'adresse du serveur n'est pas
// valide").
std::optional<ServerAddress> ParseServerAddress(const std::string& uri);

// The local server (a folder of the user-data parent, opened in the process) is named by this
// address, which carries no path: its folder never comes from the file.
inline constexpr const char* kLocalServerUri = "local:";
inline constexpr const char* kLocalServerName = "Serveur local";
inline constexpr const char* kOnlineServerName = "En ligne";

class TLogin {
public:
    std::string Email;
    std::string Base; // the title of the base last opened with this logon
    // In clear, in memory only; empty when none is saved.
    std::string Password;

    // The saved password enciphered under the connection key, in Base64; empty without one.
    std::string EncryptPassword() const;
    // Deciphers into Password; a value that does not decipher gives an empty password.
    void SetEncryptPassword(const std::string& value);
};

class TServer {
public:
    std::string Name;
    std::string URI;
    std::vector<std::unique_ptr<TLogin>> Logins; // most recently used first

    void Clear() { Logins.clear(); }
    // The exact e-mail, letter case included; -1 when none.
    int FindLogin(const std::string& aLogin) const;
    // The login of that e-mail, made when missing, moved to the front.
    TLogin& AddLogins(const std::string& aLogin);
    // The e-mails in order.
    void LoginsToStrings(std::vector<std::string>& St) const;
    std::unique_ptr<TServer> CreateCopy() const;
    bool IsLocal() const { return URI == kLocalServerUri; }
};

class TServerList {
public:
    int Version = 0;
    std::string LastServer; // the name of the server of the last successful connect
    std::vector<std::unique_ptr<TServer>> Servers;

    int Count() const { return static_cast<int>(Servers.size()); }
    void Clear() { Servers.clear(); }
    TServer& Add(const std::string& aName, const std::string& aURI);
    TServer& Add(std::unique_ptr<TServer> Server);
    // By position; nullptr outside the list.
    TServer* GetServer(int index) const;
    // The first server of that exact name; nullptr when none.
    TServer* GetServer(const std::string& name) const;

    // A missing file, one that does not read or whose Version is below 1 gives an empty list.
    void LoadFromJSON(const std::string& FileName);
    // The same from the file's text, which comes from outside.
    void LoadFromText(const std::string& text);
    // Version 1, indented; replaces the file only once the new one is whole.
    void SaveToJSON(const std::string& FileName);
    std::string SaveToText();

    // The local server first (added when missing), and "En ligne" at the set address when the
    // list holds no other server and the address is set.
    void AddDefaultServers();
};

} // namespace ardela::session
