#pragma once

#include "data/sql/sql_value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ardela::data {

// The statements of a script in their order, each with its closing ";" (the last one may lack
// it); blanks, comments and empty statements between them are left out. A ";" inside a literal,
// a comment or the body of a trigger ends nothing. Needs no base, so that a script meant for a
// server is cut before it is sent.
std::vector<std::string> SplitSqlScript(std::string_view script);

// One prepared statement of one SQL statement: a text holding a second one is refused, as
// SQLite would skip it. Finalised with the object, reset before each use.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds the values in order; their number must be the statement's parameter count.
    void BindAll(const std::vector<SqlValue>& values);
    // With `borrow` the value is not copied: it must outlive the step.
    void Bind(int index, const SqlValue& value, bool borrow = false);
    void BindText(int index, std::string_view text, bool borrow = false);
    // Runs to the next row: true when one is there.
    bool Step();
    void Reset();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    SqlValue Column(int column) const;
    std::int64_t ColumnInt64(int column) const;
    // The column's text, a view valid until the next step.
    std::string_view ColumnText(int column) const;

    sqlite3_stmt* Handle() const { return stmt_; }

private:
    [[noreturn]] void Fail(int rc) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool stepped_ = false; // a row came since the last reset
};

// One SQLite file opened in the process, with a cache of prepared statements.
class SqliteDatabase {
public:
    // Opens the file; with `mustExist` a missing file is an error instead of a new empty base.
    SqliteDatabase(const std::string& path, bool mustExist);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const std::string& Path() const { return path_; }

    // The cached statement of that text, reset and ready to bind.
    SqliteStatement& Prepared(const std::string& sql);
    void FlushStatementCache();

    // Runs one statement with bound values to its end; answers the rows it changed. Raises on a
    // text that holds more than one statement.
    int Execute(const std::string& sql, const std::vector<SqlValue>& values = {});
    // Runs a script of statements without values.
    void ExecuteScript(const std::string& sql);
    // The first column of the first row, none without a row.
    std::optional<SqlValue> ValueOf(const std::string& sql, const std::vector<SqlValue>& values = {});

    std::int64_t LastInsertRowId() const;

    void Begin();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    std::vector<std::string> TableNames();
    std::vector<std::string> ViewNames();
    std::vector<std::string> ColumnNames(const std::string& table);

    sqlite3* Handle() const { return db_; }

    // The first column of every row, as text.
    std::vector<std::string> FirstColumnTexts(const std::string& sql,
                                              const std::vector<SqlValue>& values = {});

private:
    std::string path_;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> cache_;
};

// A transaction for one block: begun here unless one is open (the open one then holds the
// writes), rolled back when the block is left without Commit.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void Commit();
    // Commits the writes so far and goes on in a new transaction; inside the caller's
    // transaction it does nothing, the caller decides.
    void CommitAndBegin();

private:
    SqliteDatabase& db_;
    bool own_ = false;
};

// A savepoint for one block, inside a transaction or not: kept by Release, else rolled back to
// and released when the block is left.
class SqliteSavepoint {
public:
    // `name` is an identifier of the code, never data.
    SqliteSavepoint(SqliteDatabase& db, std::string name);
    ~SqliteSavepoint();
    SqliteSavepoint(const SqliteSavepoint&) = delete;
    SqliteSavepoint& operator=(const SqliteSavepoint&) = delete;

    void Release();

private:
    SqliteDatabase& db_;
    std::string name_;
    bool open_ = true;
};

} // namespace ardela::data
