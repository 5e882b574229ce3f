#include "data/filters/filter_expression_sql.h"

#include "data/filters/filter_expression_eval.h"
#include "data/filters/filter_expression_parser.h"
#include "testing/data/filter_rows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace ardela::data {
namespace {

using foundation::Money;
using foundation::TDateTime;
using foundation::Value;
using testing::FilterRow;
using testing::PersonRows;

const std::vector<std::string> kColumns = {"ID",   "Nom",      "Prenom",        "Numero",
                                           "Age",  "Montant",  "DateNaissance", "Archive",
                                           "Fixe", "NumCerfa", "Ville",         "Libelle"};

FilterSql Sql(const char* filter, const FilterOptions& options = {})
{
    return FilterToSql(*ParseFilter(filter), kColumns, options);
}

std::vector<std::string> ParameterTexts(const FilterSql& sql)
{
    std::vector<std::string> texts;
    for (const Value& value : sql.Parameters) {
        texts.push_back(value.ToText());
    }
    return texts;
}

TEST(FilterSql, LiteralsBecomeBoundParameters)
{
    struct SqlCase {
        const char* filter;
        const char* sql;
        std::vector<std::string> parameters;
        FilterOptions options = {};
    };
    const std::vector<SqlCase> cases = {
        {"Nom = 'O''Brien'", R"("Nom" = ?)", {"O'Brien"}},
        {"nom = 'x'", R"("Nom" = ?)", {"x"}},
        {"Nom = 'dupont'", R"("Nom" COLLATE NOCASE = ?)", {"dupont"}, {.CaseInsensitive = true}},
        // The data of a prefix match is escaped: "%", "_" and "\" match themselves.
        {"Libelle = 'Remise 10%*'", R"("Libelle" LIKE ? ESCAPE '\')", {"Remise 10\\%%"}},
        {"Libelle <> 'a_b\\*'", R"("Libelle" NOT LIKE ? ESCAPE '\')", {"a\\_b\\\\%"}},
        {"Nom = 'O''Brien*'", R"("Nom" LIKE ? ESCAPE '\')", {"O'Brien%"}},
        {"Numero = '28*'", R"("Numero" = ?)", {"28*"}, {.NoPartialCompare = true}},
        // A LIKE pattern keeps its wildcards in SQL's spelling.
        {"Nom LIKE 'O?Br*n'", R"("Nom" LIKE ? ESCAPE '\')", {"O_Br%n"}},
        {"Nom NOT LIKE 'a\\%'", R"("Nom" NOT LIKE ? ESCAPE '\')", {"a\\\\%"}},
        {"(NumCerfa<>NULL) and ((ID<=0) or not fixe)",
         R"(("NumCerfa" IS NOT NULL) AND (("ID" <= ?) OR (NOT ("Fixe"))))",
         {"0"}},
        {"ID in (1, 3)", R"("ID" IN (?, ?))", {"1", "3"}},
        {"ID not in ()", "1", {}},
        {"ID in ()", "0", {}},
        {"Montant >= 12.50", R"("Montant" >= ?)", {"12,5"}},
        {"Age < NULL", R"("Age" < NULL)", {}},
        {"'a' = Nom", R"(? = "Nom")", {"a"}},
        {"(Age = 1) = true", R"(("Age" = ?) = ?)", {"1", "true"}},
    };
    for (const SqlCase& c : cases) {
        SCOPED_TRACE(c.filter);
        const FilterSql sql = Sql(c.filter, c.options);
        EXPECT_EQ(sql.Sql, c.sql);
        EXPECT_EQ(ParameterTexts(sql), c.parameters);
    }
}

TEST(FilterSql, ParametersFollowTheOrderOfTheText)
{
    const FilterSql sql = Sql("('a' = Nom) and (Nom like 'b%') and (Age in (3, 4)) and ('x' = 'y*')");
    EXPECT_EQ(ParameterTexts(sql), (std::vector<std::string>{"a", "b%", "3", "4", "x", "y%"}));
}

TEST(FilterSql, OnlyColumnsOfTheListBecomeIdentifiers)
{
    for (const char* filter : {"Inconnu = 1", "Nom = 'a' or \"Nom\"\"x\" = Password", "sqlite_master"}) {
        try {
            Sql(filter);
            ADD_FAILURE() << filter;
        } catch (const EFilterExpression& error) {
            EXPECT_EQ(error.code(), static_cast<int>(FilterErrorCode::UnknownField)) << filter;
        }
    }
    // Written as the list spells it.
    EXPECT_EQ(FilterToSql(*ParseFilter("nom = 1"), {"NoM"}, {}).Sql, R"("NoM" = ?)");
}

// The rows of the filter fixture in an SQLite table, to check that the rendered condition
// selects the rows the evaluator passes.
class SqliteRows {
public:
    SqliteRows()
    {
        sqlite3_open(":memory:", &db_);
        Exec("CREATE TABLE Personne (ID INTEGER, Nom TEXT, Prenom TEXT, Numero TEXT, Age INTEGER, Montant "
             "REAL, "
             "DateNaissance TEXT, Archive INTEGER, Fixe INTEGER, NumCerfa TEXT, Ville TEXT, Libelle TEXT)");
        for (const FilterRow& row : PersonRows()) {
            Insert(row);
        }
    }
    ~SqliteRows() { sqlite3_close(db_); }

    std::vector<std::int64_t> Select(const FilterSql& where)
    {
        sqlite3_stmt* statement = Prepare("SELECT ID FROM Personne WHERE " + where.Sql + " ORDER BY ID");
        for (std::size_t i = 0; i < where.Parameters.size(); ++i) {
            Bind(statement, static_cast<int>(i + 1), where.Parameters[i]);
        }
        std::vector<std::int64_t> ids;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(statement, 0));
        }
        sqlite3_finalize(statement);
        return ids;
    }

private:
    void Exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }

    sqlite3_stmt* Prepare(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        return statement;
    }

    // The column conventions of the bases: Booleans 0 and 1, dates as ISO 8601 text.
    static void Bind(sqlite3_stmt* statement, int index, const Value& value)
    {
        if (value.HoldsNoValue()) {
            sqlite3_bind_null(statement, index);
        } else if (const auto* boolean = value.Get<bool>()) {
            sqlite3_bind_int64(statement, index, *boolean ? 1 : 0);
        } else if (const auto* integer = value.Get<std::int64_t>()) {
            sqlite3_bind_int64(statement, index, *integer);
        } else if (const auto* amount = value.Get<Money>()) {
            sqlite3_bind_double(statement, index, amount->ToDouble());
        } else if (const auto* date = value.Get<TDateTime>()) {
            sqlite3_bind_text(statement, index, foundation::DateToISO8601(*date).c_str(), -1,
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_text(statement, index, value.ToText().c_str(), -1, SQLITE_TRANSIENT);
        }
    }

    void Insert(const FilterRow& row)
    {
        std::string sql = "INSERT INTO Personne VALUES (?";
        for (std::size_t i = 1; i < kColumns.size(); ++i) {
            sql += ", ?";
        }
        sqlite3_stmt* statement = Prepare(sql + ")");
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            Bind(statement, static_cast<int>(i + 1), row.FieldValue(kColumns[i]));
        }
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }

    sqlite3* db_ = nullptr;
};

TEST(FilterSql, SqliteSelectsTheRowsTheEvaluatorPasses)
{
    // SQLite's LIKE and NOCASE fold ASCII letters only: the comparison runs without regard to
    // case on ASCII data, where both engines agree.
    const FilterOptions options{.CaseInsensitive = true};
    SqliteRows base;
    for (const char* filter : {"Numero = '28*'",
                               "Numero <> '28*'",
                               "Nom LIKE 'Dup%'",
                               "Nom = 'O''Brien*'",
                               "Nom LIKE 'O?Brien'",
                               "Nom LIKE 'D_pont'",
                               "Libelle = 'Remise 10%'",
                               "Libelle = 'Remise 10%*'",
                               "Libelle LIKE 'Remise 10%'",
                               "ID in (1, 3)",
                               "ID NOT IN (1,3)",
                               "ID in ()",
                               "NumCerfa = NULL",
                               "NumCerfa <> ''",
                               "(NumCerfa<>NULL) and ((ID<=0) or not fixe)",
                               "Fixe and ((NumCerfa=NULL) or (ID<=0))",
                               "Age > 40",
                               "not (Age > 40)",
                               "Age IN (17, NULL)",
                               "Age NOT IN (17, NULL)",
                               "Montant >= 12.5",
                               "Montant = 0.1",
                               "Montant < -3.2",
                               "Archive",
                               "(Archive <> 1)",
                               "Archive = true",
                               "Ville = 'PARIS'",
                               "DateNaissance < '1980-01-01'"}) {
        const FilterNodePtr tree = ParseFilter(filter);
        std::vector<std::int64_t> passing;
        for (const FilterRow& row : PersonRows()) {
            if (FilterAccepts(EvaluateFilter(*tree, row, options))) {
                passing.push_back(row.Id());
            }
        }
        EXPECT_EQ(base.Select(FilterToSql(*tree, kColumns, options)), passing) << filter;
    }
}

} // namespace
} // namespace ardela::data
