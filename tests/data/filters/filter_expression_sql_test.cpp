/*
 * Checks that a filter rendered as an SQL condition selects the same rows as the filter evaluated
 * directly. The first tests pin the SQL text and its parameters; the later ones load rows into an
 * in-memory SQLite database, a memory table or both, and compare the IDs that pass with those from
 * another engine. kColumns links the parts: it lists the fields the SQL may name and sets the
 * order in which row values are inserted. The random tests draw their rows first and then their
 * filters from one generator, so a change to any draw alters what follows it.
 */
#include "data/filters/filter_expression_sql.h"

#include "data/connection/qd_memory_table.h"
#include "data/filters/filter_expression_eval.h"
#include "data/filters/filter_expression_parser.h"
#include "testing/data/filter_rows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace ardela::data {
namespace {

using foundation::Money;
using foundation::TDateTime;
using foundation::Value;
using testing::FilterRow;
using testing::PersonRows;

// The order must match the CREATE TABLE in SqliteRows, because rows are inserted by position
// without column names. A name added on one side only makes the INSERT fail to prepare.
const std::vector<std::string> kColumns = {"ID",   "Nom",      "Prenom",        "Numero",
                                           "Age",  "Montant",  "DateNaissance", "Archive",
                                           "Fixe", "NumCerfa", "Ville",         "Libelle"};

FilterSql Sql(const char* filter, const FilterOptions& options = {})
{
    return FilterToSql(*ParseFilter(filter), kColumns, options);
}

// Turns the parameters into texts that compare with plain strings. Their kind is lost on the way:
// the integer 3 and the text '3' look the same here.
std::vector<std::string> ParameterTexts(const FilterSql& sql)
{
    std::vector<std::string> texts;
    for (const Value& value : sql.Parameters) {
        texts.push_back(value.ToText());
    }
    return texts;
}

// Literals other than NULL reach SQLite as bound values, so the quote in O'Brien needs no doubling
// in the SQL. Column names cannot be bound; they are quoted and take the spelling of the list, so
// nom becomes "Nom".
TEST(FilterSql, LiteralsBecomeBoundParameters)
{
    struct SqlCase {
        const char* filter;
        const char* sql;
        std::vector<std::string> parameters;
        // Placed last with a default so that cases using the standard options can leave it out.
        FilterOptions options = {};
    };
    // With = or <>, a final star asks for a prefix match: 'Remise 10%*' loses the star, has its
    // own % escaped and gains a wildcard %, giving Remise 10\%%. An empty list has nothing to
    // bind, so IN () becomes the constant 0 and NOT IN () the constant 1.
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
        // Names the filter in the failures of both checks below.
        SCOPED_TRACE(c.filter);
        const FilterSql sql = Sql(c.filter, c.options);
        EXPECT_EQ(sql.Sql, c.sql);
        EXPECT_EQ(ParameterTexts(sql), c.parameters);
    }
}

// Question marks are bound by position, so the list must follow them from left to right, whichever
// side of the operator a literal is on and however many values an IN holds. Two swapped values
// would still run, but select other rows.
TEST(FilterSql, ParametersFollowTheOrderOfTheText)
{
    const FilterSql sql = Sql("('a' = Nom) and (Nom like 'b%') and (Age in (3, 4)) and ('x' = 'y*')");
    EXPECT_EQ(ParameterTexts(sql), (std::vector<std::string>{"a", "b%", "3", "4", "x", "y%"}));
}

// The column list alone decides which names may enter the SQL, so even sqlite_master, which SQLite
// itself knows, is refused. In the second filter the double-quoted part is a text, which leaves
// Password as the unknown field.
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
    explicit SqliteRows(const std::vector<FilterRow>& rows = PersonRows())
    {
        sqlite3_open(":memory:", &db_);
        // The declared types decide how SQLite compares a column with a bound value: the integer
        // 12 bound against the TEXT column Numero is compared as the text '12'.
        Exec("CREATE TABLE Personne (ID INTEGER, Nom TEXT, Prenom TEXT, Numero TEXT, Age INTEGER, Montant "
             "REAL, "
             "DateNaissance TEXT, Archive INTEGER, Fixe INTEGER, NumCerfa TEXT, Ville TEXT, Libelle TEXT)");
        // One transaction for the whole load avoids a commit per row.
        Exec("BEGIN");
        for (const FilterRow& row : rows) {
            Insert(row);
        }
        Exec("COMMIT");
    }
    // sqlite3_close refuses to close while a statement is open, which is why Select and Insert
    // finalize theirs before returning.
    ~SqliteRows() { sqlite3_close(db_); }

    // Returns the IDs in ascending order, so callers can compare whole vectors. As in any WHERE, a
    // row for which the condition is NULL is left out.
    std::vector<std::int64_t> Select(const FilterSql& where)
    {
        sqlite3_stmt* statement = Prepare("SELECT ID FROM Personne WHERE " + where.Sql + " ORDER BY ID");
        for (std::size_t i = 0; i < where.Parameters.size(); ++i) {
            // SQLite numbers its parameters from 1.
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
    // ASSERT_EQ returns from the enclosing function, so it needs one that returns void. A failure
    // ends this call only; the constructor carries on.
    void Exec(const std::string& sql)
    {
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }

    // The caller owns the statement and must finalize it. Because a value is returned, the check
    // has to be the non-fatal EXPECT_EQ.
    sqlite3_stmt* Prepare(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        return statement;
    }

    // The column conventions of the bases: Booleans 0 and 1, dates as ISO 8601 text.
    static void Bind(sqlite3_stmt* statement, int index, const Value& value)
    {
        // Nulls are taken out first, because the text branch at the end accepts whatever is left
        // and SQL treats NULL and an empty text differently.
        if (value.HoldsNoValue()) {
            sqlite3_bind_null(statement, index);
        } else if (const auto* boolean = value.Get<bool>()) {
            sqlite3_bind_int64(statement, index, *boolean ? 1 : 0);
        } else if (const auto* integer = value.Get<std::int64_t>()) {
            sqlite3_bind_int64(statement, index, *integer);
        } else if (const auto* amount = value.Get<Money>()) {
            // Row values and filter parameters both pass through here, so an amount of 0.1 becomes
            // the same double on both sides and Montant = 0.1 can match exactly.
            sqlite3_bind_double(statement, index, amount->ToDouble());
        } else if (const auto* date = value.Get<TDateTime>()) {
            // The ISO text is a temporary that dies at the end of this statement, so
            // SQLITE_TRANSIENT is needed to make SQLite take its own copy.
            sqlite3_bind_text(statement, index, foundation::DateToISO8601(*date).c_str(), -1,
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_text(statement, index, value.ToText().c_str(), -1, SQLITE_TRANSIENT);
        }
    }

    void Insert(const FilterRow& row)
    {
        std::string sql = "INSERT INTO Personne VALUES (?";
        // Starts at 1 because the first question mark is already in the text; the total equals the
        // size of kColumns.
        for (std::size_t i = 1; i < kColumns.size(); ++i) {
            sql += ", ?";
        }
        sqlite3_stmt* statement = Prepare(sql + ")");
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            // Values are fetched by name, so the order of the fields inside the row does not
            // matter.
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
    // Several of these filters turn on SQL's third truth value. A null age makes Age > 40 unknown,
    // and NOT leaves it unknown, so the row passes neither form. With a NULL in its list, NOT IN
    // is false or unknown for any age and selects nothing.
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
        // Both engines work from this one tree, so a difference comes from rendering or
        // evaluation, not from parsing.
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

// Random filters of every form on random rows (ASCII texts, nulls, empty texts, amounts,
// Booleans), run by a memory table and by SQLite on the rendered condition: the same rows pass.
// The seed is fixed, so a failure names a filter that fails again.
class RandomFilters {
public:
    // A linear congruential step; the unsigned product wraps modulo 2^64 by definition. The shift
    // keeps the upper 31 bits, since the low bits of such a generator repeat after short periods.
    // The result runs from 0 to bound - 1, so bound must not be zero.
    unsigned Next(unsigned bound)
    {
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(seed_ >> 33) % bound;
    }
    // The array length is deduced, so a table can grow without a count to update, but doing so
    // changes which items later runs draw.
    template <class T, std::size_t N>
    const T& Pick(const T (&items)[N])
    {
        return items[Next(N)];
    }

    // Serves the rows and, through TextLiteral, the filters. Sharing one small pool makes equal
    // values frequent, and its spellings that differ only in case put the case option to the test.
    Value Text()
    {
        static const char* const texts[] = {"Dupont",  "dupont", "DUPONT", "Durand", "Martin",
                                            "O'Brien", "",       "du",     "Lyon",   "lyon",
                                            "Paris",   "abc",    "b",      "Dupond"};
        return Next(8) == 0 ? Value::Null() : Value(Pick(texts));
    }
    // Gives tens plus 0, 1 or 2, from 0 to 42, so literals such as 12, 20 and 40 in NumberLiteral
    // can hit an age exactly.
    Value Age() { return Next(6) == 0 ? Value::Null() : Value(std::int64_t{Next(5) * 10 + Next(3)}); }
    Value Montant()
    {
        // Money::Parse is given decimal commas here, unlike the points in filter texts. "12,5" and
        // "12,50" are one amount in two spellings.
        static const char* const amounts[] = {"0", "12,5", "-3,25", "0,1", "100", "12,50", "7"};
        return Next(7) == 0 ? Value::Null() : Value(Money::Parse(Pick(amounts)));
    }
    Value Boolean() { return Next(5) == 0 ? Value::Null() : Value(Next(2) == 0); }

    FilterRow Row(std::int64_t id)
    {
        const Value null = Value::Null();
        // A braced list is evaluated from left to right, so the fields are drawn in this order;
        // moving one changes the rows. DateNaissance stays null, and no generated filter names it.
        return FilterRow({{"ID", Value(id)},
                          {"Nom", Text()},
                          {"Prenom", Text()},
                          {"Numero", Next(6) == 0 ? null : Value(std::to_string(Next(3000)))},
                          {"Age", Age()},
                          {"Montant", Montant()},
                          {"DateNaissance", null},
                          {"Archive", Boolean()},
                          {"Fixe", Boolean()},
                          {"NumCerfa", Text()},
                          {"Ville", Text()},
                          {"Libelle", Text()}});
    }

    // A filter of at most that depth: only the forms whose meaning both engines share (docs/filters.md,
    // "Where SQLite and the evaluator differ").
    std::string Condition(int depth)
    {
        // Cases 0 to 7 are simple conditions, while 8 to 11 call back with depth - 1. At depth 0
        // the bound of 8 leaves only the simple ones, which ends the recursion. The default covers
        // both 10 and 11, so AND and OR chains come up twice as often as NOT.
        switch (Next(depth > 0 ? 12 : 8)) {
        case 0:
            return TextField() + " " + Operator() + " " + TextLiteral();
        case 1:
            return TextField() + (Next(2) == 0 ? " = " : " <> ") + Quoted(Pick(kPrefixes) + std::string("*"));
        case 2:
            // One time in four the pattern is tried on the number Age, which SQLite converts to
            // text for LIKE; the pieces "4" and "2" can then match.
            return (Next(4) == 0 ? std::string("Age") : TextField()) +
                   (Next(3) == 0 ? " NOT LIKE " : " LIKE ") + Quoted(Pattern());
        case 3:
            return NumberField() + " " + Operator() + " " + NumberLiteral();
        case 4: {
            // Drawn once for the whole condition, so that the field and its list are of one kind,
            // NULL items aside. The list has up to three items and may be empty.
            const bool text = Next(2) == 0;
            std::string list;
            for (unsigned i = Next(4); i > 0; --i) {
                list += (list.empty() ? "" : ", ") +
                        (Next(6) == 0 ? std::string("NULL") : (text ? TextLiteral() : NumberLiteral()));
            }
            return (text ? TextField() : NumberField()) + (Next(3) == 0 ? " NOT IN (" : " IN (") + list + ")";
        }
        case 5: {
            static const char* const forms[] = {" IS NULL", " IS NOT NULL", " = NULL", " <> NULL"};
            return (Next(2) == 0 ? TextField() : NumberField()) + Pick(forms);
        }
        case 6: {
            // A field or constant may stand alone as a condition: in SQL zero is false, other
            // numbers are true and a null is unknown.
            static const char* const conditions[] = {"Archive", "Fixe",  "Age", "Montant",
                                                     "TRUE",    "FALSE", "0",   "1"};
            return Pick(conditions);
        }
        case 7:
            return Next(2) == 0 ? NumberField() + " " + Operator() + " " + NumberField()
                                : TextField() + " " + Operator() + " " + TextField();
        case 8:
            return "NOT " + Condition(depth - 1);
        case 9:
            // The parentheses are required, since the parser refuses two comparisons in a row such
            // as "a = 1 = 2".
            return "(" + Condition(depth - 1) + ") = " + (Next(2) == 0 ? "TRUE" : "FALSE");
        default: {
            std::string joined = "(" + Condition(depth - 1) + ")";
            const char* connective = Next(2) == 0 ? " AND " : " OR ";
            // Adds one to three operands to the first, all with the same connective. Each is in
            // parentheses, so the meaning does not hang on precedence.
            for (unsigned i = Next(3) + 1; i > 0; --i) {
                joined += connective + ("(" + Condition(depth - 1) + ")");
            }
            return joined;
        }
        }
    }

private:
    static constexpr const char* kPrefixes[] = {"Du", "du", "O'", "", "Ly", "1", "2", "a"};

    // Doubles inner quotes as the filter syntax requires: O'Brien becomes 'O''Brien'.
    static std::string Quoted(const std::string& text)
    {
        std::string quoted = "'";
        for (const char c : text) {
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        }
        return quoted + "'";
    }
    std::string TextField()
    {
        static const char* const fields[] = {"Nom", "Prenom", "Ville", "NumCerfa", "Libelle"};
        return Pick(fields);
    }
    std::string NumberField()
    {
        // The Booleans Archive and Fixe count as numbers here, so they also meet literals such as
        // 12.5; SQLite holds them as 0 and 1.
        static const char* const fields[] = {"ID", "Age", "Montant", "Archive", "Fixe"};
        return Pick(fields);
    }
    std::string Operator()
    {
        static const char* const operators[] = {"=", "<>", "<", "<=", ">", ">="};
        return Pick(operators);
    }
    std::string TextLiteral()
    {
        const Value text = Text();
        // A null has to be written as the bare keyword, because 'NULL' in quotes would be an
        // ordinary text.
        return text.IsNull() ? "NULL" : Quoted(text.ToText());
    }
    std::string NumberLiteral()
    {
        static const char* const numbers[] = {"0", "1", "12", "20", "-3", "12.5", "0.1", "40", "100", "7.0"};
        return Next(10) == 0 ? "NULL" : Pick(numbers);
    }
    std::string Pattern()
    {
        // Mixes both spellings of each wildcard, % with * and _ with ?, and joins one to four
        // pieces, so wildcards can also stand side by side.
        static const char* const pieces[] = {"%", "*", "_", "?", "D",  "u", "o",
                                             "n", "'", "4", "2", "ly", "%%"};
        std::string pattern;
        for (unsigned i = Next(4) + 1; i > 0; --i) {
            pattern += Pick(pieces);
        }
        return pattern;
    }

    // Each new generator starts here, so the two random tests draw the same 200 rows and begin
    // with the same filters.
    std::uint64_t seed_ = 20261227;
};

TEST(FilterSql, TenThousandRandomFiltersSelectTheSameRowsInSqliteAndInAMemoryTable)
{
    RandomFilters random;
    std::vector<FilterRow> rows;
    for (std::int64_t id = 1; id <= 200; ++id) {
        rows.push_back(random.Row(id));
    }
    SqliteRows base(rows);
    TQDMemoryTable table;
    testing::RemplitTablePersonnes(table, rows);
    // SQLite's LIKE ignores ASCII case: both run without regard to it.
    const FilterOptions options{.CaseInsensitive = true};
    // Must equal the options given to FilterToSql below, or the two sides would answer different
    // questions.
    table.FilterSettings = options;
    table.SetFiltered(true);
    int failures = 0;
    // Stops after ten failures, so that one systematic difference does not flood the output.
    for (int i = 0; i < 10000 && failures < 10; ++i) {
        const std::string filter = random.Condition(3);
        table.SetFilter(filter);
        std::vector<std::int64_t> shown;
        for (int r = 0; r < table.RecordCount(); ++r) {
            shown.push_back(table.CellAt(r, 0).ToInt64());
        }
        // Select returns its IDs sorted, so the memory table's rows are put in the same order
        // before comparing.
        std::sort(shown.begin(), shown.end());
        const auto selected = base.Select(FilterToSql(*ParseFilter(filter), kColumns, options));
        if (selected != shown) {
            ++failures;
            ADD_FAILURE() << filter << ": SQLite " << selected.size() << " rows, memory table "
                          << shown.size();
        }
    }
}

// A memory table tests its filter a column at a time: the rows it shows are those that the
// row-by-row evaluation passes, case ignored or not.
TEST(FilterSql, RandomFiltersShowInAMemoryTableTheRowsTheRowByRowEvaluationPasses)
{
    // Case-sensitive matching is compared on rows only in this test, as SQLite's LIKE ignores
    // ASCII case and could not serve as a reference.
    for (const bool caseInsensitive : {true, false}) {
        // Created anew for each pass, so both case settings see the same rows and filters.
        RandomFilters random;
        std::vector<FilterRow> rows;
        for (std::int64_t id = 1; id <= 200; ++id) {
            rows.push_back(random.Row(id));
        }
        TQDMemoryTable table;
        testing::RemplitTablePersonnes(table, rows);
        const FilterOptions options{.CaseInsensitive = caseInsensitive};
        table.FilterSettings = options;
        table.SetFiltered(true);
        int failures = 0;
        for (int i = 0; i < 3000 && failures < 10; ++i) {
            const std::string filter = random.Condition(3);
            table.SetFilter(filter);
            std::vector<std::int64_t> shown;
            for (int r = 0; r < table.RecordCount(); ++r) {
                shown.push_back(table.CellAt(r, 0).ToInt64());
            }
            const FilterNodePtr tree = ParseFilter(filter);
            std::vector<std::int64_t> passing;
            for (const FilterRow& row : rows) {
                if (FilterAccepts(EvaluateFilter(*tree, row, options))) {
                    passing.push_back(row.Id());
                }
            }
            // Neither list is sorted, so this also checks that the memory table shows its rows in
            // the order they were loaded.
            if (shown != passing) {
                ++failures;
                ADD_FAILURE() << filter << (caseInsensitive ? " (case ignored)" : "") << ": shown "
                              << shown.size() << " rows, passing " << passing.size();
            }
        }
    }
}

} // namespace
} // namespace ardela::data
