/*
 * Runs SqliteDatabase against a real file: binding and reading values, waiting for another
 * connection's lock, JSON result tables, listing the schema, and undoing work that a block left
 * unfinished. ExecuteScript accepts several statements and lays out the tables, while Execute and
 * ValueOf refuse a text with more than one. SqliteTransaction and SqliteSavepoint are tried
 * through the same connection as the writes they guard, by leaving their scope with and without an
 * error. SplitSqlScript is checked on strings alone. The fixture builds a new folder and base for
 * each test, so no rows pass from one to the next.
 */
#include "data/sql/sqlite_database.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/json_result_table.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace ardela::data {
namespace {

class SqliteDatabaseTest : public ::testing::Test {
protected:
    // Declared before db_ because members are built in this order and destroyed in reverse: the
    // path needs the folder, and the connection is gone before the folder object is.
    testing::TempFolder folder_;
    // With false the file may be created; with true it must already exist.
    SqliteDatabase db_{(folder_.path() / "t.s3db").string(), false};
};

TEST_F(SqliteDatabaseTest, BindsEveryKindOfValue)
{
    db_.ExecuteScript("CREATE TABLE t (i INTEGER, f FLOAT, s TEXT, b BLOB, n TEXT);");
    // The length is given because a plain C string would end at the leading zero byte.
    const std::string bytes("\0\x01\xFF", 3);
    // 1 << 40 does not fit in 32 bits, so a value narrowed on its way in or out would show.
    db_.Execute("INSERT INTO t VALUES (?,?,?,?,?)",
                {std::int64_t{1} << 40, 2.5, std::string("l'été"), SqlBlob{bytes}, nullptr});
    auto& row = db_.Prepared("SELECT i, f, s, b, n FROM t");
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(std::get<std::int64_t>(row.Column(0)), std::int64_t{1} << 40);
    EXPECT_EQ(std::get<double>(row.Column(1)), 2.5);
    EXPECT_EQ(std::get<std::string>(row.Column(2)), "l'été");
    EXPECT_EQ(std::get<SqlBlob>(row.Column(3)).bytes, bytes);
    EXPECT_TRUE(IsNull(row.Column(4)));
}

// A base that another connection is writing delays a write and a transaction of this one until
// it is free, never fails them at once.
TEST_F(SqliteDatabaseTest, AWriteWaitsWhileAnotherConnectionWritesTheBase)
{
    db_.ExecuteScript("CREATE TABLE t (a);");
    SqliteDatabase autre((folder_.path() / "t.s3db").string(), true);
    autre.Begin();
    // After this insert the other connection holds SQLite's write lock until its transaction ends.
    autre.Execute("INSERT INTO t VALUES (1)");
    std::thread fin([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        autre.Commit();
    });
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(db_.Execute("INSERT INTO t VALUES (2)"));
    // The clock starts after the thread does, so part of the 300 ms may already have passed; the
    // bound of 200 leaves room for that.
    EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(200)) << "it waited";
    // Joined before autre is used again, so that only one thread at a time works on that
    // connection.
    fin.join();
    autre.Begin();
    std::thread fin2([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        autre.Rollback();
    });
    // This time the wait may fall on Begin instead of on a lone write; the transaction must still
    // go through without an error.
    EXPECT_NO_THROW({
        db_.Begin();
        db_.Execute("INSERT INTO t VALUES (3)");
        db_.Commit();
    });
    fin2.join();
    // One row from autre's commit and two from db_; the transaction autre rolled back had written
    // nothing.
    EXPECT_EQ(std::get<std::int64_t>(*db_.ValueOf("SELECT count(*) FROM t")), 3);
}

TEST_F(SqliteDatabaseTest, RefusesAWrongNumberOfValues)
{
    db_.ExecuteScript("CREATE TABLE t (a);");
    // No value for one parameter, then two values for one: the count must match exactly, for named
    // parameters as for positional ones.
    EXPECT_THROW(db_.Execute("INSERT INTO t VALUES (?)"), EQDConnection);
    EXPECT_THROW(db_.Execute("INSERT INTO t VALUES (:a)", {std::int64_t{1}, std::int64_t{2}}), EQDConnection);
    EXPECT_THROW(db_.Execute("INSERT INTO nowhere VALUES (1)"), EQDConnection);
}

TEST(SqliteDatabaseOpenTest, AMissingFileIsAnErrorWhenItMustExist)
{
    testing::TempFolder folder;
    EXPECT_THROW(SqliteDatabase((folder.path() / "typo.s3db").string(), true), EQDConnection);
    // SQLite creates a missing file by default when it opens one, so a mistyped path could
    // otherwise leave an empty base behind.
    EXPECT_FALSE(std::filesystem::exists((folder.path() / "typo.s3db").string()));
}

TEST_F(SqliteDatabaseTest, WritesTheJsonResultTableOfATypedQuery)
{
    db_.ExecuteScript("CREATE TABLE t (ID INTEGER PRIMARY KEY, Nom TEXT, Montant FLOAT, Photo BLOB);"
                      "INSERT INTO t VALUES (1, 'Dupont \"Jo\"', 12.5, X'4142');"
                      "INSERT INTO t VALUES (2, NULL, -0.25, NULL);");
    auto& expanded = db_.Prepared("SELECT ID, Nom, Montant, Photo FROM t ORDER BY ID");
    const auto rows = nlohmann::ordered_json::parse(JsonResultTable::Write(expanded, true));
    // X'4142' holds the two bytes "AB", written as QUI= in base64 after a three-byte mark that
    // tells a blob from a plain text.
    EXPECT_EQ(rows.dump(),
              "[{\"ID\":1,\"Nom\":\"Dupont \\\"Jo\\\"\",\"Montant\":12.5,\"Photo\":\"\xEF\xBF\xB0QUI=\"},"
              "{\"ID\":2,\"Nom\":null,\"Montant\":-0.25,\"Photo\":null}]");
    auto& table = db_.Prepared("SELECT ID, Nom FROM t WHERE ID > ?");
    table.BindAll({std::int64_t{1}});
    // The compact form is one flat array: the column names first, then the cells row after row.
    // With fieldCount 2, the first two entries are names and "2,null" is the only row; rowCount
    // leaves the names out.
    EXPECT_EQ(JsonResultTable::Write(table, false),
              "{\"fieldCount\":2,\"values\":[\"ID\",\"Nom\",2,null],\"rowCount\":1}");
    auto& none = db_.Prepared("SELECT ID FROM t WHERE ID > 5");
    EXPECT_EQ(JsonResultTable::Write(none, true), "[]");
}

TEST_F(SqliteDatabaseTest, ListsTablesViewsAndColumns)
{
    db_.ExecuteScript("CREATE TABLE a (x, y); CREATE VIEW v AS SELECT x FROM a;");
    EXPECT_EQ(db_.TableNames(), std::vector<std::string>{"a"});
    EXPECT_EQ(db_.ViewNames(), std::vector<std::string>{"v"});
    EXPECT_EQ(db_.ColumnNames("a"), (std::vector<std::string>{"x", "y"}));
}

// Every case starts from the single row 0, which the expected count includes: 2 means that one row
// written by the block was kept, 1 that none was.
TEST_F(SqliteDatabaseTest, TransactionsAndSavepointsUndoWhatABlockLeftUnfinished)
{
    db_.ExecuteScript("CREATE TABLE t (a); INSERT INTO t VALUES (0);");
    const auto add = [this](std::int64_t a) { db_.Execute("INSERT INTO t VALUES (?)", {a}); };
    const auto fail = [] { throw std::runtime_error("échec"); };
    struct Case {
        const char* name;
        bool callersTransaction;
        std::function<void()> block;
        std::int64_t rows;            // once the block is left
        bool callersTransactionLasts; // with the block's writes, unless rolled back to
    };
    const Case cases[] = {
        {"committed", false,
         [&] {
             SqliteTransaction transaction(db_);
             add(1);
             transaction.Commit();
         },
         2, false},
        {"left by an error", false,
         [&] {
             // Leaving the scope by an error without a Commit undoes the insert.
             SqliteTransaction transaction(db_);
             add(1);
             fail();
         },
         1, false},
        {"committed along the way, then left", false,
         [&] {
             SqliteTransaction transaction(db_);
             add(1);
             // Makes row 1 final and opens a new transaction at once, so the error below loses row
             // 2 only.
             transaction.CommitAndBegin();
             add(2);
             fail();
         },
         2, false},
        {"inside the caller's, which decides", true,
         [&] {
             // A transaction is already open here, so neither CommitAndBegin nor Commit may end
             // it: after the error the caller still has its transaction, with row 1 in it.
             SqliteTransaction transaction(db_);
             add(1);
             transaction.CommitAndBegin();
             transaction.Commit();
             fail();
         },
         2, true},
        {"a savepoint released", false,
         [&] {
             SqliteSavepoint savepoint(db_, "s");
             add(1);
             savepoint.Release();
         },
         2, false},
        {"a savepoint left by an error", false,
         [&] {
             SqliteSavepoint savepoint(db_, "s");
             add(1);
             fail();
         },
         1, false},
        {"a savepoint inside the caller's transaction", true,
         [&] {
             add(1);
             // Opened after row 1 was written, so the undo stops there and takes back only row 2.
             SqliteSavepoint savepoint(db_, "s");
             add(2);
             fail();
         },
         2, true},
    };
    for (const Case& c : cases) {
        if (c.callersTransaction) {
            db_.Begin();
        }
        try {
            c.block();
        } catch (const std::runtime_error& e) {
            // The message is compared so that another runtime_error is not taken for the one the
            // block raises on purpose.
            EXPECT_STREQ(e.what(), "échec") << c.name;
        }
        EXPECT_EQ(db_.InTransaction(), c.callersTransactionLasts) << c.name;
        EXPECT_EQ(std::get<std::int64_t>(*db_.ValueOf("SELECT count(*) FROM t")), c.rows) << c.name;
        // Ends the caller's transaction where one is still open. In the other cases none is, and
        // the call must then pass without an error.
        db_.Rollback();
        // Brings the table back to row 0 alone for the next case.
        db_.Execute("DELETE FROM t WHERE a <> 0");
    }
}

} // namespace
} // namespace ardela::data

namespace ardela::data {
namespace {

TEST_F(SqliteDatabaseTest, ATextOfTwoStatementsIsRefusedAndRunsNeither)
{
    db_.ExecuteScript(
        "CREATE TABLE a (x); CREATE TABLE b (x); INSERT INTO a VALUES (1); INSERT INTO b VALUES (1);");
    // The second part is in turn a plain statement, one after an empty statement, one after a
    // comment, a text that is no SQL, and a CREATE. None of them may let the first DELETE run
    // before the refusal.
    for (const std::string sql : {"DELETE FROM a; DELETE FROM b", "DELETE FROM a;;DELETE FROM b;",
                                  "DELETE FROM a; -- x\n DELETE FROM b", "DELETE FROM a; garbage",
                                  "DELETE FROM a; CREATE TABLE c (x)"}) {
        try {
            db_.Execute(sql);
            ADD_FAILURE() << "nothing raised: " << sql;
        } catch (const EQDConnection& e) {
            EXPECT_EQ(std::string(e.what()),
                      "La requête contient plus d'une instruction SQL ; une seule est permise (" + sql + ")");
        }
        EXPECT_THROW(db_.ValueOf("SELECT 1; " + sql), EQDConnection);
        // One row in each table gives 2; a smaller sum would mean that one of the deletes ran.
        EXPECT_EQ(std::get<std::int64_t>(
                      *db_.ValueOf("SELECT (SELECT count(*) FROM a) + (SELECT count(*) FROM b)")),
                  2);
    }
    EXPECT_EQ(db_.ViewNames().size() + db_.TableNames().size(), 2u);
    // Semicolons, blanks and comments after the statement do not count as a second one.
    for (const std::string sql :
         {"DELETE FROM a", "DELETE FROM a;", "DELETE FROM a; -- fin", "DELETE FROM a ; ; /* ; */ ;\n"}) {
        EXPECT_NO_THROW(db_.Execute(sql)) << sql;
    }
}

TEST(SplitSqlScriptTest, CutsAScriptWhereSQLiteEndsEachStatement)
{
    // A piece keeps its semicolon, and blanks, comments and empty statements between pieces are
    // dropped. A comment inside a statement stays, as does one after a last statement with no
    // semicolon ("SELECT 2 -- end"). Semicolons inside quotes, brackets, backticks or an inline
    // value do not cut, and a trigger runs on to the semicolon after its END.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {}},
        {" ; ;; -- nothing\n /* ; */", {}},
        {"DELETE FROM a; DELETE FROM b", {"DELETE FROM a;", "DELETE FROM b"}},
        {"INSERT INTO t VALUES ('x;y', \"c;\", [d;], `e;`); -- c;\n/* ; */ SELECT 1;\r\n",
         {"INSERT INTO t VALUES ('x;y', \"c;\", [d;], `e;`);", "SELECT 1;"}},
        {"UPDATE t SET a = :(';'): WHERE b = :b; SELECT 2 -- end",
         {"UPDATE t SET a = :(';'): WHERE b = :b;", "SELECT 2 -- end"}},
        {"CREATE TRIGGER g AFTER INSERT ON a BEGIN DELETE FROM b; UPDATE c SET x = 1; END; SELECT 1",
         {"CREATE TRIGGER g AFTER INSERT ON a BEGIN DELETE FROM b; UPDATE c SET x = 1; END;", "SELECT 1"}},
        {"SELECT 1 /* inside; */ + 1;", {"SELECT 1 /* inside; */ + 1;"}},
    };
    for (const auto& [script, statements] : cases) {
        EXPECT_EQ(SplitSqlScript(script), statements) << script;
    }
}

} // namespace
} // namespace ardela::data
