/*
 * Checks the SQL text and identifiers that the generic statement class builds, with no database
 * behind it: every statement object gets a null connection. Name encoding is tested through a
 * static function and a table of cases. Methods that would run SQL are called on a subclass that
 * overrides ExecSQL and keeps the text. The last test covers the manager, whose registrations are
 * static and so outlast the test that makes them.
 */
#include "data/connection/qd_statement.h"

#include "data/errors/qd_exceptions.h"
#include "foundation/core/date_time.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

// With checkReserved, a result that is a reserved word gains a leading underscore: "Date" gives
// "_date", and "date" without it. With cut, the input is limited to 25 characters.
struct EncodeCase {
    const char* label;
    bool checkReserved;
    bool cut;
    const char* expected;
};

class EncodeFieldNameTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeFieldNameTest, GivesTheIdentifier)
{
    const auto& c = GetParam();
    EXPECT_EQ(TQDStatement::EncodeFieldName(c.label, c.checkReserved, c.cut), c.expected);
}

// Each character outside letters and digits becomes one underscore, so "Œuvre €" ends in two, for
// the space and the sign. "2024" gains a leading underscore but the single character "7" does not.
INSTANTIATE_TEST_SUITE_P(
    Labels, EncodeFieldNameTest,
    ::testing::Values(EncodeCase{"Date de création", true, true, "date_de_creation"},
                      EncodeCase{"Date", true, true, "_date"}, EncodeCase{"Date", false, true, "date"},
                      EncodeCase{"2024", true, true, "_2024"}, EncodeCase{"7", true, true, "7"},
                      // 30 characters: only the first 25 count
                      EncodeCase{"abcdefghijklmnopqrstuvwxyz1234", false, true, "abcdefghijklmnopqrstuvwxy"},
                      EncodeCase{"abcdefghijklmnopqrstuvwxyz1234", false, false,
                                 "abcdefghijklmnopqrstuvwxyz1234"},
                      // glued entries of the list are words of their own
                      EncodeCase{"IntoIntersect", true, true, "_intointersect"},
                      EncodeCase{"End-Exec", true, true, "end_exec"},
                      EncodeCase{"Œuvre €", false, true, "oeuvre__"},
                      EncodeCase{"Ça coûte", false, true, "ca_coute"},
                      EncodeCase{"a'; DROP TABLE x;--", false, false, "a___drop_table_x___"}));

TEST(TQDStatementTest, EncodesTableNamesSideBySide)
{
    TQDStatement statement(nullptr);
    // The parts around the dot are encoded separately: "Table" is reserved and gets its
    // underscore, while the dot stays.
    EXPECT_EQ(statement.EncodeTableName("Base.Table"), "base._table");
    EXPECT_EQ(statement.EncodeTableName("Personne"), "personne");
    EXPECT_EQ(statement.QuoteTableName("Base.Personne"), "base.personne");
    EXPECT_EQ(statement.GetTableName("Ecriture", true), "ecriture_tmp");
    // Only the first dot separates the database, so the rest keeps its own dot.
    EXPECT_EQ(statement.ExtractTableName("b.t.u"), "t.u");
    EXPECT_EQ(statement.ExtractDatabaseName("t"), "");
}

TEST(TQDStatementTest, ListsIndexFieldsWithDescendingOnes)
{
    TQDStatement statement(nullptr);
    // The third member lists the descending fields. It matches without regard to case, and the
    // output keeps the spelling of the field list.
    EXPECT_EQ(statement.IndexFieldList({"i", "Nom;Prenom", "prenom", false}), "Nom,Prenom DESC");
    EXPECT_EQ(statement.IndexFieldList({"i", "Nom", "Date", false}), "Nom,Date DESC");
}

// Records the statements instead of running them.
class RecordingStatement : public TQDStatement {
public:
    RecordingStatement() : TQDStatement(nullptr) {}
    // Returning true lets the calling method go on as if the statement had succeeded.
    bool ExecSQL(const std::string& sql) override
    {
        executed.push_back(sql);
        return true;
    }
    std::vector<std::string> executed;
};

TEST(TQDStatementTest, WritesTheGenericTexts)
{
    RecordingStatement statement;
    statement.CreateIndexFromDef("T", {"idx", "a", "", false});
    // An index without a name sends nothing, which is why five calls leave four statements.
    statement.CreateIndexFromDef("T", {"", "a", "", false});
    statement.CreateIndex("main.T", "a,b", "", true);
    statement.DropTable("Personne");
    statement.DropIndex("T", "a");
    ASSERT_EQ(statement.executed.size(), 4u);
    EXPECT_EQ(statement.executed[0], "CREATE  INDEX T_idx ON t ( a )");
    // The database prefix moves to the index name, and the table after ON stands without it.
    EXPECT_EQ(statement.executed[1], "CREATE INDEX IF NOT EXISTS main.T_a,b ON T (a,b)");
    EXPECT_EQ(statement.executed[2], "DROP TABLE personne");
    EXPECT_EQ(statement.executed[3], "DROP INDEX T_a");
    EXPECT_EQ(statement.CreateTableText("T", "a", false), "CREATE TABLE  t (a)");
    EXPECT_EQ(statement.CreateTableText("T", "a", true), "CREATE TEMPORARY TABLE t (a)");
    EXPECT_EQ(statement.FixSum("Montant"), "ROUND(COALESCE(sum(Montant),0),3)");
    EXPECT_EQ(statement.BoolToSQL(true).ToText(), "true");
}

TEST(TQDStatementTest, UnsupportedOperationsSaySo)
{
    TQDStatement statement(nullptr);
    try {
        statement.StartTransaction();
        FAIL();
    } catch (const EUtil_DB_CommunException& e) {
        EXPECT_STREQ(e.what(), "StartTransaction : Non définie pour ce type de connexion");
    }
    EXPECT_THROW(statement.ExecSQL("select 1"), EUtil_DB_CommunException);
    EXPECT_THROW(statement.CopyDataBase("a", "b"), EUtil_DB_CommunException);
}

// A distinct type with the inherited constructors, so the manager can build it and dynamic_cast
// can tell it from the base class.
class FakeDialect : public TQDStatement {
public:
    using TQDStatement::TQDStatement;
};

TEST(TQDStatementManagerTest, RegistersByProtocolNumber)
{
    EXPECT_THROW(TQDStatementManager::Create(TProtocol::mysql, nullptr), EQDConnection);
    TQDStatementManager::Add<FakeDialect>(TProtocol::interne);
    EXPECT_TRUE(TQDStatementManager::IsRegistered(TProtocol::interne));
    EXPECT_FALSE(TQDStatementManager::IsRegistered(TProtocol::mysql));
    EXPECT_GE(TQDStatementManager::Count(), 4u);
    EXPECT_NE(dynamic_cast<FakeDialect*>(TQDStatementManager::Create(TProtocol::interne, nullptr).get()),
              nullptr);
}

} // namespace
} // namespace ardela::data
