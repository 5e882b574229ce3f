/*
 * Turns SQL with named placeholders into SQL with its values written in, and runs it through a
 * REST engine chosen by protocol. Start-up registration fills the factories; Connect picks one and
 * keeps its engine in rest_, which value lookups need. ParseParams finds the names, LoadParams
 * fills them, ParamsToSQL writes them out. Transactions are counted, so nested ones reach the
 * statement only at the outermost level.
 */
#include "data/qd_connection.h"

#include "data/qd_exceptions.h"
#include "data/qd_session.h"
#include "data/qd_synopse_statement.h"
#include "data/sql_placeholders.h"
#include "data/sql_rest_local.h"
#include "foundation/date_time.h"

#include <map>

namespace ardela::data {

using foundation::Value;
using foundation::ValueKind;

namespace {

// Built on first call, because registrations run during static initialisation, whose order between
// units is not fixed.
std::map<TProtocol, TRestFactory>& RestFactories()
{
    static std::map<TProtocol, TRestFactory> factories;
    return factories;
}

std::function<void(const std::string&)>& LogSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

// The in-process kind: the file is opened and the model's missing tables created.
std::unique_ptr<TSQLRest> CreateLocalRest(TQDConnection& connection, std::shared_ptr<const TSQLModel> model,
                                          const std::string&)
{
    auto rest = std::make_unique<TSQLRestLocal>(connection.DataBase, std::move(model));
    rest->CreateMissingTables();
    return rest;
}

// Start-up registration of the statement kinds of this unit.
const bool kRegistered = [] {
    TQDStatementManager::Add<TQDSynopseStatementLocal>(TProtocol::SynopseLocal);
    TQDConnection::RegisterRestFactory(TProtocol::SynopseLocal, CreateLocalRest);
    return true;
}();

// Writes an amount held in ten-thousandths without passing through a double, so no digit is lost.
// 125000 gives "12.5", -500 gives "-0.05" and 20000 gives "2".
std::string MoneyNumberText(foundation::Money amount)
{
    const std::int64_t raw = amount.Raw();
    // Negating as unsigned keeps the lowest 64-bit value defined, where -raw would overflow.
    const std::uint64_t magnitude =
        raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    std::string text = std::to_string(magnitude / 10000);
    // Adding 10000 keeps the leading zeros: 500 becomes "10500", then "0500", and the loop leaves
    // "05".
    std::string decimals = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!decimals.empty() && decimals.back() == '0') {
        decimals.pop_back();
    }
    return (raw < 0 ? "-" : "") + text + (decimals.empty() ? "" : "." + decimals);
}

// Chooses the inline form by the value's kind. An unassigned value is written as NULL, while a "no
// date" is written as empty text; a blob has no inline form and raises. Text leaves the switch for
// the last return.
std::string InlineOf(const Value& value)
{
    switch (value.Kind()) {
    case ValueKind::Unassigned:
    case ValueKind::Null:
        return SqlPlaceholders::InlineNull();
    case ValueKind::Boolean:
        return SqlPlaceholders::InlineInteger(value.ToBoolean() ? 1 : 0);
    case ValueKind::Int64:
        return SqlPlaceholders::InlineInteger(value.ToInt64());
    case ValueKind::Double:
        return SqlPlaceholders::InlineFloat(value.ToDouble());
    case ValueKind::Money:
        return SqlPlaceholders::InlineNumberText(MoneyNumberText(*value.Get<foundation::Money>()));
    case ValueKind::DateTime: {
        const auto date = *value.Get<foundation::TDateTime>();
        return SqlPlaceholders::InlineText(date.IsNoDate() ? std::string() : foundation::DateToISO8601(date));
    }
    case ValueKind::Json:
        return SqlPlaceholders::InlineText(value.Get<nlohmann::json>()->dump());
    case ValueKind::Blob:
        throw EQDConnection("Un blob ne peut pas être passé en paramètre en ligne");
    case ValueKind::Text:
        break;
    }
    return SqlPlaceholders::InlineText(*value.Get<std::string>());
}

} // namespace

TQDConnection::TQDConnection()
{
    (void)kRegistered;
}

// Makes the session forget this connection before its memory goes.
TQDConnection::~TQDConnection()
{
    SetSession(nullptr);
}

void TQDConnection::RegisterRestFactory(TProtocol protocol, TRestFactory factory)
{
    RestFactories()[protocol] = std::move(factory);
}

// Shared by all connections; an empty function turns logging off.
void TQDConnection::SetLogSink(std::function<void(const std::string&)> sink)
{
    LogSink() = std::move(sink);
}

// Only fills in the settings; Connect opens the engine. Port -1 keeps the default of the class,
// any other number is stored as given, and 443 alone turns HTTPS on.
std::unique_ptr<TQDConnection>
TQDConnection::CreateDirect(TProtocol protocol, int port, const std::string& dataBase,
                            const std::string& password, const std::string& user, const std::string& hostName)
{
    if (protocol != TProtocol::SynopseLocal && protocol != TProtocol::SynopseHTTP) {
        throw EQDConnection("Protocole non supporté");
    }
    auto connection = std::make_unique<TQDConnection>();
    connection->SetQDProtocol(protocol);
    connection->HostName = hostName;
    connection->User = user;
    connection->Password = password;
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

// Copies the session's settings as they are now, so later changes to them do not reach this
// connection. DataBase takes the real name the session gives for the base, dbName_ keeps the name
// the caller used.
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
    connection->DataBase = session.RealBaseName(base);
    connection->dbName_ = base;
    connection->SetSession(&session);
    return connection;
}

// The session is held by plain pointer and not owned: clear it with SetSession(nullptr) before the
// session goes, or the next change or the destructor calls Forget on a dead object.
void TQDConnection::SetSession(TQDSession* session)
{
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

// Does nothing when already connected, so Model must be set before the first call. Without one, an
// empty model is used, rooted at "root" for the local protocol and at the base's name otherwise.
void TQDConnection::Connect(const std::string& encryptionKey)
{
    LogMessage("TQDConnection.Connect DBName=" + dbName_);
    if (Connected()) {
        return;
    }
    auto model =
        Model
            ? Model
            : std::make_shared<const TSQLModel>(std::vector<const ClassDescriptor*>{},
                                                QDProtocol() == TProtocol::SynopseLocal ? "root" : DataBase);
    LogMessage("TQDConnection.Connect Avant appel GetSQLRest");
    rest_ = GetSQLRest(std::move(model), encryptionKey);
    LogMessage("TQDConnection.Connect Apres appel GetSQLRest");
}

bool TQDConnection::CanDisconnect()
{
    return session_ == nullptr || session_->DisconnectFrom(*this);
}

// Does nothing when the session refuses. Model is dropped with the engine, so set it again before
// reconnecting to keep the table classes.
void TQDConnection::Disconnect()
{
    if (!CanDisconnect()) {
        return;
    }
    LogMessage("Disconnect " + dbName_);
    rest_.reset();
    Model.reset();
    // A count left above zero would make the next StartTransaction skip the real start.
    transactions_ = 0;
}

// Probes by starting a transaction and undoing it at once; any foundation error counts as locked.
// Inside a transaction of this connection only the count moves, so the answer is false.
bool TQDConnection::isLocked()
{
    try {
        StartTransaction();
        Rollback();
        return false;
    } catch (const foundation::Error&) {
        return true;
    }
}

// Two nested starts reach the statement once: the count goes 0 to 1 with a real start, then 1 to 2
// without. It rises only after the start succeeded, so a failed start leaves nothing to undo.
void TQDConnection::StartTransaction()
{
    LogMessage(User + " >>> Debut d'une TRANSACTION <<<");
    if (transactions_ == 0) {
        QDStatement().StartTransaction();
    }
    ++transactions_;
}

// Only the step from 1 to 0 commits; with no transaction open the call does nothing. The count is
// lowered before the statement runs, so after a failure it is already 0 when the work is rolled
// back and the error passed on.
void TQDConnection::Commit()
{
    LogMessage(User + " >>> Validation d'une TRANSACTION <<<");
    try {
        if (transactions_ > 0 && --transactions_ == 0) {
            QDStatement().Commit();
        }
    } catch (...) {
        LogMessage(User + ">>> ERREUR <<<");
        QDStatement().RollBack();
        throw;
    }
}

// An inner call only lowers the count; the work stays pending until the outermost level ends it.
void TQDConnection::Rollback()
{
    if (transactions_ > 0 && --transactions_ == 0) {
        QDStatement().RollBack();
    }
}

void TQDConnection::ParseParams(const std::string& sql, TQDParams& params)
{
    params.clear();
    for (auto& name : SqlPlaceholders::Names(sql)) {
        params.push_back({std::move(name), Value()});
    }
}

// Names are compared exactly, case included, which fits a list that ParseParams made from the same
// SQL. The first entry of a name wins; a name without an entry is handed back as having no value.
std::string TQDConnection::ParamsToSQL(const std::string& sql, const TQDParams& params)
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

// ParseParams must come first: it creates the entries that LoadParams fills.
std::string TQDConnection::PrepareSQL(const std::string& sql, const std::vector<Value>& values)
{
    TQDParams params;
    ParseParams(sql, params);
    LoadParams(values, params);
    return ParamsToSQL(sql, params);
}

bool TQDConnection::ExecSQL(const std::string& sql, const std::vector<Value>& params)
{
    return TQDConnectionCustom::ExecSQL(PrepareSQL(sql, params));
}

// Leaves `value` untouched and returns false when the query yields nothing.
bool TQDConnection::TryValueFromSQL(const std::string& sql, const std::vector<Value>& params, Value& value)
{
    if (!rest_) {
        throw EQDConnection("TQDConnection.TryValueFromSQL : connexion non ouverte");
    }
    auto found = rest_->OneFieldValue(PrepareSQL(sql, params));
    if (found) {
        value = std::move(*found);
    }
    return found.has_value();
}

void TQDConnection::LogMessage(const std::string& msg)
{
    if (LogSink()) {
        LogSink()(msg);
    }
}

} // namespace ardela::data
