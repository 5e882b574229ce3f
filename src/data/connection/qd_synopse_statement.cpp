/*
 * Answers the dialect questions for bases reached through the ORM from SQLite's catalogue, and
 * runs SQL on the client held by the connection. The shared class leaves execution and listing to
 * virtual methods: TableExist and ViewExist search what ListeTable and ListeView append, and the
 * drops go through ExecSQL. The local class asks the connection for its client at each call and
 * stores none. Without a client, ExecSQL raises, while the listings and the transaction calls do
 * nothing.
 */
#include "data/connection/qd_synopse_statement.h"

#include "data/connection/qd_connection.h"
#include "data/errors/qd_exceptions.h"
#include "data/sql/sql_placeholders.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <filesystem>

namespace ardela::data {

namespace {

bool ContainsName(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return foundation::SameText(n, name); });
}

const std::string kExecSQL = "\"TQDSynopseStatementLocal.ExecSQL (unité Util_DB_Synopse)\" : ";

} // namespace

TQDSynopseStatement::TQDSynopseStatement(TQDConnectionCustom* connection) : TQDStatement(connection)
{
    // a session's dialect works without connection
    if (connection != nullptr && dynamic_cast<TQDConnection*>(connection) == nullptr) {
        throw EQDConnection("Le dialecte Synopse demande une TQDConnection");
    }
}

// Hides the base's accessor to give the concrete type. The static_cast holds because the
// constructor refused other classes; null, which the constructor lets through, raises here
// instead.
TQDConnection& TQDSynopseStatement::Connection() const
{
    if (TQDStatement::Connection() == nullptr) {
        throw EQDConnection("Dialecte sans connexion");
    }
    return static_cast<TQDConnection&>(*TQDStatement::Connection());
}

std::unique_ptr<TQDConnectionCustom> TQDSynopseStatement::CreateSessionConnection(TQDSession& session,
                                                                                  const std::string& base)
{
    return TQDConnection::CreateSession(session, base);
}

std::string TQDSynopseStatement::FieldType(TFieldType, int, int) const
{
    return {};
}

// Without a client the list stays empty, so the answer is false and not an error.
bool TQDSynopseStatement::TableExist(const std::string& tableName)
{
    std::vector<std::string> tables;
    ListeTable(tables);
    return ContainsName(tables, tableName);
}

bool TQDSynopseStatement::ViewExist(const std::string& viewName)
{
    std::vector<std::string> views;
    ListeView(views);
    return ContainsName(views, viewName);
}

std::string TQDSynopseStatement::Limit(int, int) const
{
    return {};
}

bool TQDSynopseStatement::CreateDataBase(const std::string& dataBaseName)
{
    // A bare name such as base.db3 has an empty parent and is accepted; data/base.db3 is accepted
    // once data is a directory. Nothing is created here.
    const auto folder = std::filesystem::path(dataBaseName).parent_path();
    return folder.empty() || std::filesystem::is_directory(folder);
}

// Tables and views share this lookup, which filters by name and not by type. No row yields the
// empty default, returned as it is; a text found gets the semicolon that SQLite's catalogue does
// not keep.
std::string TQDSynopseStatement::CreateTextOf(const std::string& name)
{
    const std::string sql = Connection()
                                .ValueFromSQL("select sql from sqlite_master where name = :n collate nocase",
                                              {foundation::Value(name)}, foundation::Value(std::string()))
                                .ToText();
    return sql.empty() ? sql : sql + ";";
}

std::string TQDSynopseStatement::GetCreateTable(const std::string& tableName)
{
    return CreateTextOf(tableName);
}

std::string TQDSynopseStatement::GetGreateView(const std::string& viewName)
{
    return CreateTextOf(viewName);
}

foundation::Value TQDSynopseStatement::BoolToSQL(bool value) const
{
    return foundation::Value(std::int64_t{value ? 1 : 0});
}

bool TQDSynopseStatement::DropTable(const std::string& tableName)
{
    return ExecSQL("DROP TABLE " + QuoteSqlText(tableName) + ";");
}

bool TQDSynopseStatement::DropView(const std::string& viewName)
{
    return ExecSQL("DROP VIEW " + QuoteSqlText(viewName) + ";");
}

TSQLRestLocal* TQDSynopseStatementLocal::RestClient() const
{
    // The base accessor is asked first because this class's Connection() raises on null. The cast
    // also gives null for a client of another class.
    const auto* connection = TQDStatement::Connection();
    return connection == nullptr ? nullptr : dynamic_cast<TSQLRestLocal*>(Connection().RestClient());
}

bool TQDSynopseStatementLocal::ExecSQL(const std::string& sql)
{
    auto* rest = RestClient();
    if (rest == nullptr) {
        throw EQDConnection(kExecSQL + "RestClient non initialisé");
    }
    try {
        rest->Execute(sql);
        return true;
    } catch (const foundation::Error& e) {
        // Rethrown with the same code, so a caller handles one exception class and can still read
        // the error number.
        throw EQDConnection(kExecSQL + "ERREUR \r     Erreur " + std::to_string(e.code()) + " : " + e.what(),
                            e.code());
    }
}

// Appends to liste without clearing it, so names already gathered by the caller stay.
void TQDSynopseStatementLocal::ListeTable(std::vector<std::string>& liste)
{
    if (auto* rest = RestClient()) {
        const auto names = rest->DB().TableNames();
        liste.insert(liste.end(), names.begin(), names.end());
    }
}

void TQDSynopseStatementLocal::ListeView(std::vector<std::string>& liste)
{
    if (auto* rest = RestClient()) {
        const auto names = rest->DB().ViewNames();
        liste.insert(liste.end(), names.begin(), names.end());
    }
}

void TQDSynopseStatementLocal::StartTransaction()
{
    if (auto* rest = RestClient()) {
        rest->TransactionBegin();
    }
}

void TQDSynopseStatementLocal::Commit()
{
    if (auto* rest = RestClient()) {
        rest->Commit();
    }
}

void TQDSynopseStatementLocal::RollBack()
{
    if (auto* rest = RestClient()) {
        rest->RollBack();
    }
}

} // namespace ardela::data
