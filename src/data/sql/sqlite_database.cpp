/*
 * Wraps SQLite connections and prepared statements in objects that free them and turn error codes
 * into EQDConnection. The queries of SqliteDatabase go through Prepared, which keeps one statement
 * per SQL text, then bind, step and reset it; scripts go straight to sqlite3_exec.
 * SqliteTransaction and SqliteSavepoint guard a block on top of that: what was not committed or
 * released is undone in their destructors. Statements must be finalised before their connection
 * closes, so the database empties its cache first.
 */
#include "data/sql/sqlite_database.h"

#include "data/errors/qd_exceptions.h"
#include "data/sql/sql_script_splitter.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

namespace ardela::data {

namespace {

// The cache is bounded: a program that builds texts on the fly must not grow it for ever.
constexpr std::size_t kStatementCacheSize = 10000;
// How long a statement waits for a base that another connection writes.
constexpr std::chrono::milliseconds kAttenteVerrou{15000};

std::string ErrorText(sqlite3* db, int rc)
{
    // The connection's message describes its latest call, so it must be read before another call
    // replaces it. Without a connection only the general text of the code is left.
    return db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

EQDConnection SqliteError(int rc, const std::string& message, std::string_view sql)
{
    return EQDConnection(
        "Erreur SQLite " + std::to_string(rc) + " : " + message + " (" + std::string(sql) + ")", rc);
}

// Whether the text holds no statement, only blanks, comments and empty statements, as SQLite's
// own parser reads it.
bool HoldsNoStatement(sqlite3* db, std::string_view sql)
{
    while (sql.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        sqlite3_stmt* next = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &next, &tail);
        sqlite3_finalize(next);
        // After "SELECT 1;" the rest " -- done" compiles to no statement and is accepted, while "
        // SELECT 2" yields one and is refused. A rest that does not compile counts as a statement
        // too. An unmoved tail ends the loop, which would otherwise never advance.
        if (rc != SQLITE_OK || next != nullptr || tail == sql.data()) {
            return rc == SQLITE_OK && next == nullptr;
        }
        sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
    }
    return true;
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db)
{
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) {
        throw SqliteError(rc, ErrorText(db_, rc), sql);
    }
    // SQLite reports success with a null statement for a text of blanks or comments only.
    if (stmt_ == nullptr) {
        throw EQDConnection("Requête vide", SQLITE_MISUSE);
    }
    // SQLite prepares the first statement only: one that follows would be silently skipped
    if (!HoldsNoStatement(db_, sql.substr(static_cast<std::size_t>(tail - sql.data())))) {
        // The destructor does not run when the constructor throws, so the statement is finalised
        // here.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw EQDConnection("La requête contient plus d'une instruction SQL ; une seule est permise (" +
                                std::string(sql) + ")",
                            SQLITE_MISUSE);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

void SqliteStatement::Fail(int rc) const
{
    throw SqliteError(rc, ErrorText(db_, rc), sqlite3_sql(stmt_));
}

void SqliteStatement::BindAll(const std::vector<SqlValue>& values)
{
    const int expected = sqlite3_bind_parameter_count(stmt_);
    // Checked before the first bind, so a wrong count leaves the statement without a partial set
    // of values.
    if (expected != static_cast<int>(values.size())) {
        throw EQDConnection("La requête attend " + std::to_string(expected) + " paramètre(s), " +
                            std::to_string(values.size()) + " donné(s) (" + sqlite3_sql(stmt_) + ")");
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1: values[0] goes to parameter 1.
        Bind(static_cast<int>(i) + 1, values[i]);
    }
}

void SqliteStatement::Bind(int index, const SqlValue& value, bool borrow)
{
    struct Binder {
        sqlite3_stmt* s;
        int i;
        sqlite3_destructor_type lifetime;
        int operator()(std::nullptr_t) const { return sqlite3_bind_null(s, i); }
        int operator()(std::int64_t v) const { return sqlite3_bind_int64(s, i, v); }
        int operator()(double v) const { return sqlite3_bind_double(s, i, v); }
        int operator()(const std::string& v) const
        {
            return sqlite3_bind_text64(s, i, v.data(), v.size(), lifetime, SQLITE_UTF8);
        }
        int operator()(const SqlBlob& v) const
        {
            return sqlite3_bind_blob64(s, i, v.bytes.data(), v.bytes.size(), lifetime);
        }
    };
    // SQLITE_TRANSIENT makes SQLite take its own copy before the call returns; SQLITE_STATIC keeps
    // only the pointer, which is why a borrowed value must stay alive and unchanged. Numbers and
    // null are passed by value, so borrowing changes nothing for them.
    const int rc = std::visit(Binder{stmt_, index, borrow ? SQLITE_STATIC : SQLITE_TRANSIENT}, value);
    if (rc != SQLITE_OK) {
        Fail(rc);
    }
}

void SqliteStatement::BindText(int index, std::string_view text, bool borrow)
{
    const int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(),
                                       borrow ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        Fail(rc);
    }
}

bool SqliteStatement::Step()
{
    int rc = sqlite3_step(stmt_);
    // Outside a transaction, a statement that met a lock SQLite will not wait for (its rule
    // against two writers waiting on each other) has done nothing yet: it runs again for a
    // bounded time, so that a busy base delays a save and never fails it at once.
    const auto fin = std::chrono::steady_clock::now() + kAttenteVerrou;
    // The mask reduces an extended code to its primary one: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xFF is 5, SQLITE_BUSY. Once a row has been handed out, a rerun would deliver it twice,
    // hence stepped_. The time limit starts after the first step, so any wait of the busy timeout
    // in that step comes on top.
    while ((rc & 0xFF) == SQLITE_BUSY && !stepped_ && sqlite3_get_autocommit(db_) != 0 &&
           std::chrono::steady_clock::now() < fin) {
        // A reset keeps the bindings, so the rerun uses the same values.
        sqlite3_reset(stmt_);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        rc = sqlite3_step(stmt_);
    }
    if (rc == SQLITE_ROW) {
        stepped_ = true;
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    Fail(rc);
}

void SqliteStatement::Reset()
{
    stepped_ = false;
    sqlite3_reset(stmt_);
    // sqlite3_reset leaves the bindings in place; clearing them keeps an old value out of the next
    // run and drops pointers to borrowed ones.
    sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(stmt_);
}

std::string SqliteStatement::ColumnName(int column) const
{
    return sqlite3_column_name(stmt_, column);
}

SqlValue SqliteStatement::Column(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
    case SQLITE_TEXT:
        return std::string(ColumnText(column));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        // For an empty blob SQLite gives a null pointer and a length of 0, and the empty range
        // makes an empty string. The result is still a blob, not a null.
        return SqlBlob{std::string(data, data + sqlite3_column_bytes(stmt_, column))};
    }
    default:
        return nullptr;
    }
}

std::int64_t SqliteStatement::ColumnInt64(int column) const
{
    // SQLite converts what it finds: a NULL column reads as 0, so a caller who must tell them
    // apart uses Column.
    return sqlite3_column_int64(stmt_, column);
}

std::string_view SqliteStatement::ColumnText(int column) const
{
    // The text is fetched before its length, because fetching it may convert the value and change
    // the byte count. NULL gives an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text == nullptr ? std::string_view() : std::string_view(text, sqlite3_column_bytes(stmt_, column));
}

SqliteDatabase::SqliteDatabase(const std::string& path, bool mustExist) : path_(path)
{
    if (mustExist && !std::filesystem::exists(path)) {
        throw EQDConnection("La base " + path + " n'existe pas");
    }
    // SQLITE_OPEN_NOMUTEX leaves out the connection's own lock, so two threads must not use this
    // object at the same time.
    const int flags = SQLITE_OPEN_READWRITE | (mustExist ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle to close, and the message belongs to that handle,
        // so it is copied first.
        const std::string message = ErrorText(db_, rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw EQDConnection("Impossible d'ouvrir la base " + path + " : " + message, rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(kAttenteVerrou.count()));
    // What a change or a right to be forgotten takes out of a row must not stay readable in the
    // file's free space.
    if (const int pragma = sqlite3_exec(db_, "PRAGMA secure_delete=ON", nullptr, nullptr, nullptr);
        pragma != SQLITE_OK) {
        const std::string message = ErrorText(db_, pragma);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw EQDConnection("Impossible d'ouvrir la base " + path + " : " + message, pragma);
    }
}

SqliteDatabase::~SqliteDatabase()
{
    // The cache would otherwise be destroyed only after this body, with its statements still open
    // when the connection closes.
    cache_.clear();
    sqlite3_close_v2(db_);
}

// The reference holds until the cache is emptied, by FlushStatementCache or by a new text arriving
// when it is full. Asking again for the same text gives the same statement and resets it, so a
// loop over its rows must not run that text inside itself.
SqliteStatement& SqliteDatabase::Prepared(const std::string& sql)
{
    auto found = cache_.find(sql);
    if (found == cache_.end()) {
        if (cache_.size() >= kStatementCacheSize) {
            cache_.clear();
        }
        // The statement is built before the entry is made, so a text that fails to compile leaves
        // nothing in the cache.
        found = cache_.emplace(sql, std::make_unique<SqliteStatement>(db_, sql)).first;
    }
    // Also covers a statement that an exception left before its own reset.
    found->second->Reset();
    return *found->second;
}

void SqliteDatabase::FlushStatementCache()
{
    cache_.clear();
}

int SqliteDatabase::Execute(const std::string& sql, const std::vector<SqlValue>& values)
{
    auto& statement = Prepared(sql);
    statement.BindAll(values);
    while (statement.Step()) {
    }
    statement.Reset();
    // SQLite counts the rows of the latest INSERT, UPDATE or DELETE; after another kind of
    // statement, such as BEGIN, the number is an earlier one.
    return sqlite3_changes(db_);
}

void SqliteDatabase::ExecuteScript(const std::string& sql)
{
    char* message = nullptr;
    // Execution stops at the first error, and outside a transaction the statements before it stay
    // done.
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string text = message != nullptr ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw SqliteError(rc, text, sql);
    }
}

std::optional<SqlValue> SqliteDatabase::ValueOf(const std::string& sql, const std::vector<SqlValue>& values)
{
    auto& statement = Prepared(sql);
    statement.BindAll(values);
    std::optional<SqlValue> value;
    // No row gives an empty optional, whereas a row holding NULL gives an optional that contains a
    // null value.
    if (statement.Step() && statement.ColumnCount() > 0) {
        value = statement.Column(0);
    }
    // Only one row was asked for, so the statement may still be running; the reset ends its read.
    // The value was copied before that.
    statement.Reset();
    return value;
}

std::int64_t SqliteDatabase::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(db_);
}

void SqliteDatabase::Begin()
{
    // The write lock is taken at once, waiting while another writer holds it: a transaction
    // that read first and then wants to write could only fail, never wait.
    Execute("BEGIN IMMEDIATE TRANSACTION");
}

void SqliteDatabase::Commit()
{
    Execute("COMMIT");
}

void SqliteDatabase::Rollback()
{
    // SQLite rolls back by itself on some errors, such as a full disk, and a ROLLBACK without a
    // transaction would then raise.
    if (InTransaction()) {
        Execute("ROLLBACK");
    }
}

bool SqliteDatabase::InTransaction() const
{
    // Autocommit is off between BEGIN and its end, and also inside a savepoint opened outside a
    // transaction.
    return sqlite3_get_autocommit(db_) == 0;
}

SqliteTransaction::SqliteTransaction(SqliteDatabase& db) : db_(db)
{
    if (!db_.InTransaction()) {
        db_.Begin();
        own_ = true;
    }
}

SqliteTransaction::~SqliteTransaction()
{
    if (!own_) {
        return;
    }
    // Reached while an error unwinds: that error is the one the caller must see.
    try {
        db_.Rollback();
    } catch (...) {
    }
}

void SqliteTransaction::Commit()
{
    if (own_) {
        db_.Commit();
        // Cleared only after the commit succeeded: if it raises, the destructor still rolls back.
        own_ = false;
    }
}

void SqliteTransaction::CommitAndBegin()
{
    if (own_) {
        db_.Commit();
        // own_ stays true throughout. Should Begin raise, the destructor finds no open transaction
        // and Rollback does nothing.
        db_.Begin();
    }
}

SqliteSavepoint::SqliteSavepoint(SqliteDatabase& db, std::string name) : db_(db), name_(std::move(name))
{
    // A savepoint name cannot be a bound parameter, so it is joined into the text.
    db_.ExecuteScript("SAVEPOINT " + name_);
}

SqliteSavepoint::~SqliteSavepoint()
{
    if (!open_) {
        return;
    }
    // The cached statements may name what the rollback undoes; an error of the rollback must
    // not hide the one that unwinds.
    try {
        db_.FlushStatementCache();
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
        db_.ExecuteScript("ROLLBACK TO " + name_ + "; RELEASE " + name_);
    } catch (...) {
    }
}

void SqliteSavepoint::Release()
{
    db_.ExecuteScript("RELEASE " + name_);
    // Set after the RELEASE, so that a failed one is still rolled back by the destructor.
    // Releasing an outermost savepoint outside a transaction commits its writes.
    open_ = false;
}

std::vector<std::string> SqliteDatabase::FirstColumnTexts(const std::string& sql,
                                                          const std::vector<SqlValue>& values)
{
    std::vector<std::string> texts;
    auto& statement = Prepared(sql);
    statement.BindAll(values);
    while (statement.Step()) {
        // The view lasts only until the next step, so each text is copied. A NULL becomes an empty
        // string.
        texts.emplace_back(statement.ColumnText(0));
    }
    statement.Reset();
    return texts;
}

std::vector<std::string> SqliteDatabase::TableNames()
{
    // The escape makes the underscore literal instead of a wildcard: "sqlite_sequence" is left
    // out, a table named "sqlites" is kept.
    return FirstColumnTexts(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
}

std::vector<std::string> SqliteDatabase::ViewNames()
{
    return FirstColumnTexts("SELECT name FROM sqlite_master WHERE type='view';");
}

std::vector<std::string> SqliteDatabase::ColumnNames(const std::string& table)
{
    return FirstColumnTexts("SELECT name FROM pragma_table_info(?)", {table});
}

std::vector<std::string> SplitSqlScript(std::string_view script)
{
    std::vector<std::string> statements;
    // The defaults set no length limit and keep trigger bodies whole. "a; ;b" gives "a;" from Feed
    // and "b" from Finish.
    SqlScriptSplitter splitter;
    const auto keep = [&](std::string&& statement) { statements.push_back(std::move(statement)); };
    splitter.Feed(script, keep);
    splitter.Finish(keep);
    return statements;
}

} // namespace ardela::data
