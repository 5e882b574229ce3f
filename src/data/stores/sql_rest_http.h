#pragma once

#include "data/orm/sql_rest.h"
#include "data/stores/http_transport.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>

namespace ardela::data {

// The ORM access to a base of the application server (statement kind 8, `SynopseHTTP`) over
// HTTP(S), in the form of docs/protocol.md. Transactions do nothing on this kind.
class TSQLRestHttp : public TSQLRest {
public:
    TSQLRestHttp(std::shared_ptr<const TSQLModel> model, std::string host, int port, bool https,
                 THttpClientSettings settings = DefaultSettings());
    // Ends the session on the server and wipes the hash and the session token.
    ~TSQLRestHttp() override;

    // The settings of the clients that the connections build; tests change them.
    static THttpClientSettings& DefaultSettings();

    // Reads the server's clock and keeps its difference with this machine's; false when the
    // server does not answer.
    bool SynchronizeServerTime();
    // The password hash of the user (the whole body of a status 200), none for any other status.
    std::optional<std::string> GetHassPassword(const std::string& logonName, const std::string& password);
    // Opens a session with the hash; false when the server refuses it.
    bool SetUser(const std::string& user, const std::string& passwordHashed);
    bool HasSession() const { return !token_.empty(); }
    // The logon name of the last accepted login.
    const std::string& SessionUserName() const { return user_; }
    const THttpClientSettings& Settings() const { return transport_.Settings(); }

    // Asked when the server no longer knows the session, with the retry number from 1; answers
    // the user and the hash to log in again with, or false to give up. By default it answers the
    // credentials of the last login.
    std::function<bool(int retry, std::string& user, std::string& passwordHashed)> OnAuthentificationFailed;

    // Named services: the answer's "result" as text, empty for a status other than 200 or an
    // answer without it; the status stays in LastErrorCode.
    std::string CallGet(const std::string& service, const THttpParams& params = {});
    std::string CallPost(const std::string& service, const THttpParams& params, const std::string& body);
    // The raw answer of a GET service (for the services that answer plain text).
    THttpAnswer CallBackGet(const std::string& service, const THttpParams& params = {});
    long LastErrorCode() const { return lastStatus_; }

    TID Add(TSQLRecord& record, bool sendData = true, bool forceID = false) override;
    void Update(TSQLRecord& record, const std::vector<std::string>& fields = {}) override;
    bool Delete(const ClassDescriptor& table, TID id) override;
    bool Retrieve(TID id, TSQLRecord& record) override;
    bool Retrieve(const std::string& where, const std::vector<foundation::Value>& values,
                  TSQLRecord& record) override;
    std::vector<std::unique_ptr<TSQLRecord>> RetrieveList(const ClassDescriptor& table,
                                                          const std::string& where,
                                                          const std::vector<foundation::Value>& values,
                                                          const std::string& fields = {}) override;
    foundation::Bytes RetrieveBlob(const ClassDescriptor& table, TID id, const std::string& field) override;
    void UpdateBlob(const ClassDescriptor& table, TID id, const std::string& field,
                    const foundation::Bytes& bytes) override;

    void Execute(const std::string& sql) override;
    std::string ExecuteJson(const std::string& sql, bool expanded = true) override;
    std::optional<foundation::Value> OneFieldValue(const std::string& sql) override;
    std::optional<std::vector<foundation::Value>> OneFieldValues(const std::string& sql) override;

    void TransactionBegin() override {}
    void Commit() override {}
    void RollBack() override {}
    bool InTransaction() const override { return false; }

    std::vector<TID> BatchSend(TSQLBatch& batch) override;

    // The server adds the years to its base as it opens it, up to the next civil year, the
    // latest a writer may name: a later one fails the write that names it.
    void AssureColonnesAnnuelles(const ClassDescriptor&, int) override {}

    foundation::TDateTime ServerTimestamp() override;
    std::vector<std::string> TableNames() override;

private:
    std::string Path(const std::string& rest) const;
    std::string TablePath(const ClassDescriptor& table, TID id = 0) const;
    // A request inside the session: a refused session logs in again and the request is repeated.
    THttpAnswer Send(std::string_view method, const std::string& target, const std::string& body = {},
                     std::string_view contentType = {}, const std::vector<std::string>& headers = {});
    // The answer when it is a success, else EQDConnection with the server's message.
    static const THttpAnswer& Checked(const THttpAnswer& answer);
    static nlohmann::ordered_json Json(const THttpAnswer& answer);
    std::string ResultOf(const THttpAnswer& answer);
    // The rows of a where-clause as the server sends them.
    nlohmann::ordered_json Select(const ClassDescriptor& table, const std::string& where,
                                  const std::vector<foundation::Value>& values, const std::string& fields,
                                  bool first);
    nlohmann::ordered_json Values(const std::string& sql);
    void RequireSecrets() const;
    void Logout() noexcept;

    THttpTransport transport_;
    double clockOffset_ = 0;
    std::string user_;
    std::string hash_;
    std::string token_;
    long lastStatus_ = 0;
};

} // namespace ardela::data
