#pragma once

#include "data/connection/orm_connection.h"
#include "data/connection/qd_connection_custom.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_rest.h"

#include <functional>
#include <memory>
#include <string>

namespace ardela::data {

class TQDSession;
class TQDConnection;
class TQDFileProvider;
class TQDReplica;

// Builds the ORM access of one statement kind for a connection (kind 7 here, kind 8 with the
// HTTP client); registered per protocol at start-up.
using TRestFactory = std::function<std::unique_ptr<TSQLRest>(
    TQDConnection& connection, std::shared_ptr<const TSQLModel> model, const std::string& encryptionKey)>;

// The connection over the ORM, of statement kind `SynopseLocal` or `SynopseHTTP`.
class TQDConnection : public TQDConnectionCustom, public IOrmConnection {
public:
    TQDConnection();
    ~TQDConnection() override;

    // Only the two ORM kinds are accepted; a port of -1 keeps the default, 443 means HTTPS.
    static std::unique_ptr<TQDConnection> CreateDirect(TProtocol protocol, int port,
                                                       const std::string& dataBase,
                                                       const std::string& password, const std::string& user,
                                                       const std::string& hostName);
    static std::unique_ptr<TQDConnection> CreateLocal(const std::string& dataBase);
    static std::unique_ptr<TQDConnection> CreateSession(TQDSession& session, const std::string& base);

    static void RegisterRestFactory(TProtocol protocol, TRestFactory factory);

    std::string HostName;
    int Port = 0;
    std::string User;
    std::string Password;
    std::string PasswordHashed;
    bool HTTPS = false;
    std::string DataBase;
    bool AutoOpen = true;
    bool ForceUserNameLowerCase = true;

    const std::string& DBName() const { return dbName_; }
    // The table model, set before Connect; released by Disconnect.
    std::shared_ptr<const TSQLModel> Model;
    TSQLRest* RestClient() const override { return rest_.get(); }
    const TSQLModel* TableModel() const override { return Model.get(); }
    TQDSession* Session() const { return session_; }
    // The replica that keeps tables of this base locally while it synchronises; none otherwise.
    TQDReplica* Replica() const { return replica_; }
    void SetSession(TQDSession* session);
    TSQLRest* ReplicaClient() const override;
    bool ReplicaKeeps(const std::vector<const ClassDescriptor*>& tables) const override;

    void Connect() override { Connect(std::string()); }
    void Connect(const std::string& encryptionKey);
    void Disconnect() override;
    bool CanDisconnect() override;
    // Asks the server's clock on the HTTP kind: a server that no longer answers reads as
    // disconnected.
    bool Connected() override;
    bool InTransaction() const override { return transactions_ > 0; }
    bool isLocked() override;

    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;

    std::string PrepareSQL(const std::string& sql, const std::vector<foundation::Value>& values) override;

    using TQDConnectionCustom::ExecSQL;
    bool ExecSQL(const std::string& sql, const std::vector<foundation::Value>& params) override;
    bool TryValueFromSQL(const std::string& sql, const std::vector<foundation::Value>& params,
                         foundation::Value& value) override;
    void LogMessage(const std::string& msg) override;

    // Values and lists (made with the connection's datasets).
    void StringsFromSql(const std::string& sql, const std::vector<foundation::Value>& params,
                        std::vector<std::string>& strings) override;
    std::string FormatDateTime(foundation::TDateTime date) override;
    std::string FormatDate(foundation::TDateTime date) override;
    // The time of day in the ORM's form "Thh:nn:ss"; empty for 0.
    std::string FormatTime(foundation::TDateTime date) override;
    std::string Quote(const std::string& value) override;
    std::string EncodeString(const std::string& value) override;
    std::string EscapeString(const std::string& value) override;
    bool ExecSQLScript(const std::vector<std::string>& script) override;
    using TQDConnectionCustom::EmptyTable;
    void EmptyTable(const std::string& nomTable, const std::string& whereClause,
                    const std::vector<foundation::Value>& params) override;

    // Datasets bound to this connection, not opened (made with the connection's datasets).
    using TQDConnectionCustom::CreateIQDTable;
    std::shared_ptr<IQDTable> CreateIQDTable() override;
    std::shared_ptr<IQDQuery> CreateIQDQuery() override;
    std::shared_ptr<IQDView> CreateIQDView() override;
    std::shared_ptr<TQDCustomDataSet>
    CreateDatasetTable(const std::string& tableName, const std::string& where,
                       const std::vector<foundation::Value>& params) override;
    std::unique_ptr<TQDCustomDataSet>
    CreateDatasetView(const std::string& tableName, const std::string& where,
                      const std::vector<foundation::Value>& params) override;
    std::unique_ptr<TQDCustomDataSet>
    CreateDatasetQuery(const std::string& sql, const std::vector<foundation::Value>& params) override;
    std::unique_ptr<TQDMemoryTable> CreateMemory(const std::string& sql,
                                                 const std::vector<foundation::Value>& params) override;
    std::unique_ptr<TQDMemoryTable> CreateMemoryTable(const std::string& tableName, const std::string& where,
                                                      const std::vector<foundation::Value>& params) override;

    // The files of the base's file tables; made with the connection, without table.
    TDBFileProvider& FileProvider() override;
    // The whole-table operations of TQDConnectionTables.
    void ListeFieldTable(const std::string& tableName, std::vector<std::string>& liste) override;
    void FindPrimaryKey(const std::string& tableName, std::vector<std::string>& liste) override;
    void FindIndex(const std::string& tableName, std::vector<std::string>& liste) override;
    void DumpTableToSQL(const std::string& tableName, const std::string& fileName,
                        foundation::TProgress* progress) override;
    void CopyTable(const std::string& tableFrom, const std::string& tableTo) override;
    void TronqueTable(const std::string& nom, int nombre, const std::string& texte) override;

private:
    friend class TQDSession;
    friend class TQDReplica;
    // The session is being destroyed: the connection forgets it.
    void SessionGone() { session_ = nullptr; }
    std::unique_ptr<TSQLRest> GetSQLRest(std::shared_ptr<const TSQLModel> model,
                                         const std::string& encryptionKey);

    std::string dbName_;
    TQDSession* session_ = nullptr;
    TQDReplica* replica_ = nullptr;
    int transactions_ = 0;
    std::unique_ptr<TSQLRest> rest_;
    std::unique_ptr<TQDFileProvider> fileProvider_;
};

// Registers statement kind 7 and its ORM access with the connection.
void RegisterSynopseLocal();

} // namespace ardela::data
