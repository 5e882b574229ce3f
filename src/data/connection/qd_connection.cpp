/*
 * Opens a base through an ORM client chosen by protocol, runs SQL on it with the values written
 * inline, and counts nested transactions so that the outermost one alone reaches the base. A
 * factory must be registered for the protocol before Connect, which builds the client that
 * TryValueFromSQL then needs. A connection may belong to a session, which is told when it joins or
 * leaves and is asked before a disconnect. Operations on whole tables are handed to
 * TQDConnectionTables.
 */
#include "data/connection/qd_connection.h"

#include "data/connection/qd_connection_tables.h"
#include "data/connection/qd_file_provider.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/connection/qd_synopse_statement.h"
#include "data/errors/qd_exceptions.h"
#include "data/registration.h"
#include "data/sql/sql_placeholders.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/core/scope_guard.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/work/curseur_attente.h"

#include <map>

namespace ardela::data {

using foundation::Value;
using foundation::ValueKind;

namespace {

// The map is built on the first call, so a registration made while other static objects are being
// initialised still finds it ready.
std::map<TProtocol, TRestFactory>& RestFactories()
{
    static std::map<TProtocol, TRestFactory> factories;
    return factories;
}

// The in-process kind: the file is opened and the model's missing tables created.
std::unique_ptr<TSQLRest> CreateLocalRest(TQDConnection& connection, std::shared_ptr<const TSQLModel> model,
                                          const std::string&)
{
    auto rest = std::make_unique<TSQLRestLocal>(connection.DataBase, std::move(model));
    rest->CreateMissingTables();
    rest->SetSessionUser(connection.User);
    return rest;
}

// Dates travel as their day alone; a blob has no inline form.
std::string InlineOf(const Value& value)
{
    // A moment loses its time of day here, and the "no date" value is sent as an empty text.
    if (const auto* date = value.Get<foundation::TDateTime>()) {
        return SqlPlaceholders::InlineText(date->IsNoDate() ? std::string()
                                                            : foundation::DateToISO8601(*date));
    }
    if (value.Kind() == ValueKind::Blob) {
        throw EQDConnection("Un blob ne peut pas être passé en paramètre en ligne");
    }
    return ":(" + ValueToSQLString(value) + "):";
}

} // namespace

// The statement kinds and the user errors of the data layer are known before a connection
// runs, whether or not the program registered them at start-up.
TQDConnection::TQDConnection() : fileProvider_(std::make_unique<TQDFileProvider>(*this, std::string()))
{
    RegisterDataLayer();
}

TQDConnection::~TQDConnection()
{
    // Makes the session forget this connection while the object still exists. The session
    // therefore has to outlive its connections or be detached from them first.
    SetSession(nullptr);
    foundation::WipeSecret(Password);
    foundation::WipeSecret(PasswordHashed);
}

TDBFileProvider& TQDConnection::FileProvider()
{
    return *fileProvider_;
}

void TQDConnection::ListeFieldTable(const std::string& tableName, std::vector<std::string>& liste)
{
    TQDConnectionTables::ListeFieldTable(*this, tableName, liste);
}

void TQDConnection::FindPrimaryKey(const std::string& tableName, std::vector<std::string>& liste)
{
    TQDConnectionTables::FindPrimaryKey(*this, tableName, liste);
}

void TQDConnection::FindIndex(const std::string& tableName, std::vector<std::string>& liste)
{
    TQDConnectionTables::FindIndex(tableName, liste);
}

void TQDConnection::DumpTableToSQL(const std::string& tableName, const std::string& fileName,
                                   foundation::TProgress* progress)
{
    TQDConnectionTables::DumpTableToSQL(*this, tableName, fileName, progress);
}

std::unique_ptr<TQDMemoryTable> TQDConnection::CreateMemory(const std::string& sql,
                                                            const std::vector<Value>& params)
{
    return TQDConnectionTables::CreateMemory(*this, sql, params);
}

std::unique_ptr<TQDMemoryTable> TQDConnection::CreateMemoryTable(const std::string& tableName,
                                                                 const std::string& where,
                                                                 const std::vector<Value>& params)
{
    return TQDConnectionTables::CreateMemoryTable(*this, tableName, where, params);
}

void TQDConnection::CopyTable(const std::string& tableFrom, const std::string& tableTo)
{
    TQDConnectionTables::CopyTable(*this, tableFrom, tableTo);
}

void TQDConnection::TronqueTable(const std::string& nom, int nombre, const std::string& texte)
{
    TQDConnectionTables::TronqueTable(*this, nom, nombre, texte);
}

void TQDConnection::RegisterRestFactory(TProtocol protocol, TRestFactory factory)
{
    // A second registration for the same protocol replaces the first.
    RestFactories()[protocol] = std::move(factory);
}

// Both registrations are needed: the statement kind serves QDStatement, and without the factory
// GetSQLRest raises for this protocol.
void RegisterSynopseLocal()
{
    TQDStatementManager::Add<TQDSynopseStatementLocal>(TProtocol::SynopseLocal);
    TQDConnection::RegisterRestFactory(TProtocol::SynopseLocal, CreateLocalRest);
}

std::unique_ptr<TQDConnection>
TQDConnection::CreateDirect(TProtocol protocol, int port, const std::string& dataBase,
                            const std::string& password, const std::string& user, const std::string& hostName)
{
    // Refused here, before anything is built, rather than at Connect. The connection returned is
    // filled in but not yet open.
    if (protocol != TProtocol::SynopseLocal && protocol != TProtocol::SynopseHTTP) {
        throw EQDConnection("Protocole non supporté");
    }
    auto connection = std::make_unique<TQDConnection>();
    connection->SetQDProtocol(protocol);
    connection->HostName = hostName;
    connection->User = user;
    connection->Password = password;
    // -1 keeps the default Port and leaves HTTPS off, while 443 sets the port and turns HTTPS on.
    // The 0 passed by CreateLocal is stored as it is.
    if (port != -1) {
        connection->Port = port;
    }
    connection->HTTPS = port == 443;
    connection->DataBase = dataBase;
    return connection;
}

std::unique_ptr<TQDConnection> TQDConnection::CreateLocal(const std::string& dataBase)
{
    return CreateDirect(TProtocol::SynopseLocal, 0, dataBase, {}, {}, {});
}

std::unique_ptr<TQDConnection> TQDConnection::CreateSession(TQDSession& session, const std::string& base)
{
    auto connection = std::make_unique<TQDConnection>();
    connection->SetQDProtocol(session.Protocol);
    connection->HostName = session.HostName;
    connection->User = session.User;
    connection->Password = session.Password;
    connection->PasswordHashed = session.PasswordHashed;
    connection->Port = session.Port;
    connection->HTTPS = session.HTTPS;
    // DataBase takes the name that the session resolves and dbName_ keeps the one the caller asked
    // for, which the log messages show.
    connection->DataBase = session.RealBaseName(base);
    connection->dbName_ = base;
    // Done last, so that the session is handed a connection whose settings are already complete.
    connection->SetSession(&session);
    return connection;
}

void TQDConnection::SetSession(TQDSession* session)
{
    // The old session is left before the new one is joined, so the connection is not announced to
    // two sessions at once. The session is not owned.
    if (session_ != nullptr) {
        session_->Forget(*this);
    }
    session_ = session;
    if (session_ != nullptr) {
        session_->Remember(*this);
    }
}

std::unique_ptr<TSQLRest> TQDConnection::GetSQLRest(std::shared_ptr<const TSQLModel> model,
                                                    const std::string& encryptionKey)
{
    const auto found = RestFactories().find(QDProtocol());
    if (found == RestFactories().end()) {
        throw EQDConnection(NonDefinie("GetSQLRest"));
    }
    return found->second(*this, std::move(model), encryptionKey);
}

void TQDConnection::Connect(const std::string& encryptionKey)
{
    LogMessage("TQDConnection.Connect DBName=" + dbName_);
    // When already connected, the call changes nothing and the key is not used. An HTTP client
    // that no longer answers counts as not connected and is replaced below.
    if (Connected()) {
        return;
    }
    // Without a Model, one with no tables is made, named "root" for the in-process kind and after
    // DataBase otherwise.
    auto model =
        Model
            ? Model
            : std::make_shared<const TSQLModel>(std::vector<const ClassDescriptor*>{},
                                                QDProtocol() == TProtocol::SynopseLocal ? "root" : DataBase);
    LogMessage("TQDConnection.Connect Avant appel GetSQLRest");
    // If the factory throws, the assignment does not happen and rest_ keeps its former value.
    rest_ = GetSQLRest(std::move(model), encryptionKey);
    LogMessage("TQDConnection.Connect Apres appel GetSQLRest");
}

// For an HTTP client this is a real exchange and not a flag: it synchronises the server's time,
// and a false result or an exception means not connected. For other kinds, having a client is
// enough. A failed check leaves rest_ in place.
bool TQDConnection::Connected()
{
    if (!rest_) {
        return false;
    }
    auto* http = dynamic_cast<TSQLRestHttp*>(rest_.get());
    try {
        return http == nullptr || http->SynchronizeServerTime();
    } catch (const std::exception&) {
        return false;
    }
}

bool TQDConnection::CanDisconnect()
{
    // A connection without a session can always be closed; otherwise the session decides, and on a
    // refusal Disconnect leaves everything as it was.
    return session_ == nullptr || session_->DisconnectFrom(*this);
}

void TQDConnection::Disconnect()
{
    if (!CanDisconnect()) {
        return;
    }
    LogMessage("Disconnect " + dbName_);
    rest_.reset();
    // The model goes with the client, so a caller must set Model again before the next Connect to
    // get its tables.
    Model.reset();
    // A count left above zero would make the next StartTransaction skip opening one in the base.
    transactions_ = 0;
}

// Tries to open a transaction and gives it up at once. Inside a transaction already open here, the
// pair only moves the count from 1 to 2 and back, so the answer is false without asking the base.
// Exceptions other than foundation::Error pass through.
bool TQDConnection::isLocked()
{
    const foundation::TCurseurAttente attente;
    try {
        StartTransaction();
        Rollback();
        return false;
    } catch (const foundation::Error&) {
        return true;
    }
}

void TQDConnection::StartTransaction()
{
    LogMessage(User + " >>> Debut d'une TRANSACTION <<<");
    if (transactions_ == 0) {
        QDStatement().StartTransaction();
    }
    // Raised only after the base has accepted, so a failed start leaves the count at zero.
    ++transactions_;
}

void TQDConnection::Commit()
{
    LogMessage(User + " >>> Validation d'une TRANSACTION <<<");
    // After two starts, the first Commit takes the count from 2 to 1 and the second commits.
    // Without an open transaction, nothing happens. The count is already 0 when the base commits,
    // so after a failure the next start opens a new transaction.
    if (transactions_ > 0 && --transactions_ == 0) {
        // A commit that fails leaves the base's transaction open.
        foundation::ScopeGuard rollback([this] {
            LogMessage(User + ">>> ERREUR <<<");
            QDStatement().RollBack();
        });
        QDStatement().Commit();
        // Reached only if the commit did not throw; otherwise the guard rolls back and the
        // exception goes on to the caller.
        rollback.Dismiss();
    }
}

void TQDConnection::Rollback()
{
    // An inner call only lowers the count; the base rolls back when the outermost level is the one
    // that ends here.
    if (transactions_ > 0 && --transactions_ == 0) {
        QDStatement().RollBack();
    }
}

void IOrmConnection::ParseParams(const std::string& sql, TQDParams& params)
{
    params.clear();
    for (auto& name : SqlPlaceholders::Names(sql)) {
        params.push_back({std::move(name), Value()});
    }
}

std::string IOrmConnection::ParamsToSQL(const std::string& sql, const TQDParams& params)
{
    return SqlPlaceholders::Inline(sql, [&](const std::string& name) -> std::optional<std::string> {
        for (const auto& param : params) {
            if (param.Name == name) {
                return InlineOf(param.Value);
            }
        }
        return std::nullopt;
    });
}

IOrmConnection* OrmRoleOf(TQDConnectionCustom* connection)
{
    auto* orm = dynamic_cast<IOrmConnection*>(connection);
    // The cast gives null both for no connection and for one of another kind; only the second is
    // an error.
    if (connection && !orm) {
        throw EQDConnection("Un ensemble de données SQL demande une connexion TQDConnection");
    }
    return orm;
}

std::string TQDConnection::PrepareSQL(const std::string& sql, const std::vector<Value>& values)
{
    TQDParams params;
    // A name used twice is listed once, so "a = :x or b = :x or c = :y" takes two values, not
    // three.
    ParseParams(sql, params);
    LoadParams(values, params);
    return ParamsToSQL(sql, params);
}

bool TQDConnection::ExecSQL(const std::string& sql, const std::vector<Value>& params)
{
    // The base class receives finished text, so a blob among the values raises before anything is
    // executed.
    return TQDConnectionCustom::ExecSQL(PrepareSQL(sql, params));
}

bool TQDConnection::TryValueFromSQL(const std::string& sql, const std::vector<Value>& params, Value& value)
{
    const foundation::TLogScope scope(foundation::TArdelaLogManager::Instance(),
                                      "TQDConnection.TryValueFromSQL SQL=" + sql);
    // Cleared before anything can throw, so a failed call does not leave the caller with an old
    // value.
    value = Value::Null();
    if (!rest_) {
        throw EQDConnection("TQDConnection.TryValueFromSQL : connexion non ouverte");
    }
    auto found = rest_->OneFieldValue(PrepareSQL(sql, params));
    if (found) {
        value = std::move(*found);
    }
    // Moving the content out does not empty the optional, so this still tells whether a value was
    // found.
    return found.has_value();
}

void TQDConnection::LogMessage(const std::string& msg)
{
    // Without a log manager the message is dropped.
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllDebug, msg);
    }
}

} // namespace ardela::data
