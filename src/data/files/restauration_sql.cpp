#include "data/files/restauration_sql.h"

#include "data/errors/qd_exceptions.h"
#include "data/sql/sql_script_splitter.h"
#include "data/sql/sqlite_database.h"
#include "foundation/files/file_util.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace ardela::data {

namespace {

constexpr char kSavepoint[] = "restauration_script";

bool Equal(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

bool IsSchemaTable(const char* table)
{
    return Equal(table, "sqlite_master") || Equal(table, "sqlite_schema");
}

bool IsInternal(const char* name)
{
    return name != nullptr && sqlite3_strnicmp(name, "sqlite_", 7) == 0;
}

// The name of an action of SQLite's authorizer, for the message of its refusal.
std::string NomAction(int action)
{
    static const char* const kNoms[] = {"",
                                        "CREATE INDEX",
                                        "CREATE TABLE",
                                        "CREATE TEMP INDEX",
                                        "CREATE TEMP TABLE",
                                        "CREATE TEMP TRIGGER",
                                        "CREATE TEMP VIEW",
                                        "CREATE TRIGGER",
                                        "CREATE VIEW",
                                        "DELETE",
                                        "DROP INDEX",
                                        "DROP TABLE",
                                        "DROP TEMP INDEX",
                                        "DROP TEMP TABLE",
                                        "DROP TEMP TRIGGER",
                                        "DROP TEMP VIEW",
                                        "DROP TRIGGER",
                                        "DROP VIEW",
                                        "INSERT",
                                        "PRAGMA",
                                        "lecture",
                                        "SELECT",
                                        "transaction",
                                        "UPDATE",
                                        "ATTACH",
                                        "DETACH",
                                        "ALTER TABLE",
                                        "REINDEX",
                                        "ANALYZE",
                                        "CREATE VIRTUAL TABLE",
                                        "DROP VIRTUAL TABLE",
                                        "fonction",
                                        "SAVEPOINT",
                                        "requête récursive"};
    return action > 0 && action < static_cast<int>(std::size(kNoms)) ? kNoms[action]
                                                                     : "action " + std::to_string(action);
}

} // namespace

// What each statement may do, decided while SQLite prepares it. A statement is let through
// only when it does one of the things a dump writes: one that does none of them (VACUUM, a
// SELECT, an empty one) is refused after its preparation.
class RestoreScratchBase::Authorizer {
public:
    bool control = false; // the restore's own transaction control is running
    bool primary = false; // the statement creates or inserts
    bool view = false;    // ... and it is a view, whose body may call functions
    std::string refused;  // what the last refusal was

    static int Callback(void* self, int action, const char* a, const char* b, const char* db, const char*)
    {
        return static_cast<Authorizer*>(self)->Decide(action, a, b, db);
    }

private:
    int Decide(int action, const char* a, const char*, const char* db)
    {
        if (control) {
            return action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT ? SQLITE_OK : Refuse(action);
        }
        switch (action) {
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_VIEW:
            if (!Equal(db, "main") || IsInternal(a)) {
                return Refuse(action);
            }
            primary = true;
            view = action == SQLITE_CREATE_VIEW;
            return SQLITE_OK;
        case SQLITE_INSERT:
            // Creating writes its row of the schema; SQLite itself refuses any other write there.
            if (IsSchemaTable(a) && Equal(db, "main")) {
                return SQLITE_OK;
            }
            if (!Equal(db, "main") || IsInternal(a)) {
                return Refuse(action);
            }
            primary = true;
            return SQLITE_OK;
        case SQLITE_UPDATE:
            return IsSchemaTable(a) && Equal(db, "main") ? SQLITE_OK : Refuse(action);
        case SQLITE_READ:
            return db == nullptr || Equal(db, "main") ? SQLITE_OK : Refuse(action);
        case SQLITE_SELECT:
        case SQLITE_REINDEX: // an index being created is built
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            // A dump writes its values as literals; only the body of a view may call functions.
            return view ? SQLITE_OK : Refuse(action);
        default:
            return Refuse(action);
        }
    }

    int Refuse(int action)
    {
        refused = NomAction(action);
        return SQLITE_DENY;
    }
};

RestoreScratchBase::RestoreScratchBase(std::string destination)
    : destination_(std::move(destination)), authorizer_(std::make_unique<Authorizer>())
{
    struct stat info {};
    if (::lstat(destination_.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        throw EQDConnection("La base de destination est un lien symbolique, elle n'est pas remplacée : " +
                            destination_);
    }
    scratch_ = foundation::CreeTemporaireEcriture(destination_, 0600);
    try {
        db_ = std::make_unique<SqliteDatabase>(scratch_, true);
        sqlite3* db = db_->Handle();
        // No other base may be reached, no schema written by hand, no trigger run, whatever
        // the authorizer lets through.
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, static_cast<int>(kMaxStatement));
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
        // The scratch base is thrown away on any failure: its journal needs no file of its own.
        db_->ExecuteScript("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF");
        sqlite3_set_authorizer(db, &Authorizer::Callback, authorizer_.get());
        Control("BEGIN IMMEDIATE");
    } catch (...) {
        db_.reset();
        ::unlink(scratch_.c_str());
        throw;
    }
}

RestoreScratchBase::~RestoreScratchBase()
{
    db_.reset();
    if (!scratch_.empty()) {
        ::unlink(scratch_.c_str());
    }
}

void RestoreScratchBase::Control(const char* sql)
{
    authorizer_->control = true;
    try {
        SqliteStatement statement(db_->Handle(), sql);
        while (statement.Step()) {
        }
    } catch (...) {
        authorizer_->control = false;
        throw;
    }
    authorizer_->control = false;
}

void RestoreScratchBase::Statement(const std::string& sql)
{
    authorizer_->primary = false;
    authorizer_->view = false;
    authorizer_->refused.clear();
    std::unique_ptr<SqliteStatement> statement;
    try {
        statement = std::make_unique<SqliteStatement>(db_->Handle(), sql);
    } catch (const EQDConnection& e) {
        if (!authorizer_->refused.empty()) {
            throw EQDConnection("Instruction refusée dans une restauration (" + authorizer_->refused + ")",
                                SQLITE_AUTH);
        }
        throw;
    }
    if (!authorizer_->primary) {
        throw EQDConnection("Instruction refusée dans une restauration : seules la création de tables, "
                            "d'index et de vues et l'insertion de lignes sont permises",
                            SQLITE_AUTH);
    }
    while (statement->Step()) {
    }
}

void RestoreScratchBase::ExecuteScript(const std::string& fileName)
{
    Control((std::string("SAVEPOINT ") + kSavepoint).c_str());
    try {
        ForEachStatementOfFile(fileName, kMaxStatement, false, [&](std::string&& sql) { Statement(sql); });
    } catch (...) {
        Control((std::string("ROLLBACK TO ") + kSavepoint).c_str());
        Control((std::string("RELEASE ") + kSavepoint).c_str());
        throw;
    }
    Control((std::string("RELEASE ") + kSavepoint).c_str());
}

void RestoreScratchBase::Valide()
{
    Control("COMMIT");
    // No script runs any more: the base in place is kept until SQLite finds the new one whole.
    sqlite3_set_authorizer(db_->Handle(), nullptr, nullptr);
    std::string defauts;
    {
        SqliteStatement controle(db_->Handle(), "PRAGMA integrity_check");
        while (controle.Step()) {
            const std::string ligne(controle.ColumnText(0));
            if (ligne != "ok") {
                defauts += (defauts.empty() ? "" : " ; ") + ligne;
            }
        }
    }
    if (!defauts.empty()) {
        throw EQDConnection("La base restaurée est endommagée, elle ne remplace pas la base : " + defauts);
    }
    db_.reset();
    foundation::PlaceTemporaireEcriture(scratch_, destination_);
    scratch_.clear();
}

} // namespace ardela::data
