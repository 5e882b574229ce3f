#pragma once

#include "data/connection/qd_protocol.h"
#include "data/connection/qd_statement.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ardela::data {

class TQDConnection;
class TQDConnectionCustom;

// Where bases live: a server (protocol, host, port, user, password) or a folder. Its text form
// is a connection URL; the URL this class writes never carries the password.
class TQDSession {
public:
    TQDSession() = default;
    ~TQDSession();
    TQDSession(const TQDSession&) = delete;
    TQDSession& operator=(const TQDSession&) = delete;

    std::string Nom;
    TProtocol Protocol = TProtocol::SynopseLocal;
    std::string HostName;
    std::string User;
    std::string Password;
    std::string PasswordHashed;
    int Port = 0;
    bool HTTPS = false;
    std::vector<std::string> Properties;
    std::string Description;
    int Version = 0;
    bool CheckBaseName = true;

    const std::string& CheminBase() const { return cheminBase_; }
    void SetCheminBase(const std::string& value);

    // "protocol://path" or "protocol://user:@host:port/", then "?properties=" and the properties.
    std::string url() const;
    // Takes protocol, path, host, port, user and (URL-decoded) password from the URL, skipping
    // the "?properties=" that url() writes (the properties are kept apart); raises
    // EQDSession for a URL that does not decode (a mistyped folder among them).
    void SetUrl(const std::string& value);

    static bool IsFileProtocol(TProtocol protocol);
    struct DecodedURL {
        std::optional<TProtocol> Protocole;
        std::string CheminBase;
        std::string HostName = "localhost";
        int Port = 0;
        std::string User;
        std::string Pass;
    };
    // None when the URL does not decode.
    static std::optional<DecodedURL> DecodeURL(const std::string& url);
    static bool ValideURL(const std::string& url) { return DecodeURL(url).has_value(); }

    void SaveToString(std::vector<std::string>& strings) const;
    void LoadFromString(const std::vector<std::string>& strings);
    void AssignTo(TQDSession& dest) const;

    TQDStatement& QDStatement();
    std::string EncodeBaseName(const std::string& baseName);
    std::string RealBaseName(const std::string& baseName);
    int GetBaseNames(std::vector<std::string>& list) const;
    bool BaseExists(const std::string& baseName);
    bool CreateBase(const std::string& baseName);
    bool DeleteBase(const std::string& baseName);
    bool CopyBase(const std::string& srcName, const std::string& dstName);

    // A connection of the protocol's class on that base, connected when asked (the base is
    // created first when missing and `CheckBaseName` is set). The caller owns it.
    std::unique_ptr<TQDConnectionCustom> ConnectTo(const std::string& baseName, bool connect);
    bool DisconnectFrom(const TQDConnectionCustom& connection) const;

private:
    friend class TQDConnection;
    void Remember(TQDConnection& connection) { connections_.insert(&connection); }
    void Forget(TQDConnection& connection) { connections_.erase(&connection); }

    std::string cheminBase_;
    std::unique_ptr<TQDStatement> statement_;
    std::set<TQDConnection*> connections_;
};

// The sessions of the connection dialog and the base manager, by name.
class TQDSessionManager {
public:
    TQDSessionManager() = default;
    virtual ~TQDSessionManager() = default;

    std::function<void(TQDSessionManager&)> OnChange;

    std::size_t Count() const { return sessions_.size(); }
    // None when the URL does not decode.
    TQDSession* Add(const std::string& name, const std::string& url, const std::string& description);
    TQDSession* Add(const std::vector<std::string>& strings);
    TQDSession* Add(std::unique_ptr<TQDSession> session);
    void Delete(std::size_t index);
    void Delete(const std::string& name);
    void Clear();
    // Case ignored; the first of that name.
    TQDSession* Find(const std::string& name) const;
    int IndexOf(const std::string& name) const;
    int IndexOf(const TQDSession* session) const;
    TQDSession& GetSession(std::size_t index) const { return *sessions_.at(index); }
    int GetCountProtocol(TProtocol protocol) const;
    TQDSession* SqlLiteSession() const;

    void BeginUpdate() { ++updating_; }
    void EndUpdate();

    void SaveToStrings(std::vector<std::vector<std::string>>& strings) const;
    void LoadFromStrings(const std::vector<std::vector<std::string>>& strings);
    virtual void Save() {}
    virtual void Load() {}
    void AssignTo(TQDSessionManager& dest) const;

private:
    void Changed();

    std::vector<std::unique_ptr<TQDSession>> sessions_;
    int updating_ = 0;
};

} // namespace ardela::data
