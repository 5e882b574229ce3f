// A view evaluates its filter once per row each time it rebuilds its row index.
#include "data/connection/qd_memory_table.h"
#include "data/filters/filter_evaluator.h"
#include "data/filters/filter_expression_eval.h"
#include "data/filters/filter_expression_parser.h"
#include "data/filters/filter_expression_sql.h"
#include "data/orm/sql_column.h"
#include "data/sql/sqlite_database.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

using ardela::data::IFilterRow;
using ardela::foundation::Value;

// A row with four fixed fields held in a map. FieldValue throws std::out_of_range for an unknown
// name, so HasField is the way to ask first.
class AccountRow : public IFilterRow {
public:
    explicit AccountRow(int i)
        : fields_{{"Numero", Value(std::to_string(400000 + i * 37 % 400000))},
                  {"Intitule", Value("Compte n°" + std::to_string(i))},
                  {"Visible", Value(i % 3 != 0)},
                  {"CompteTerminal", Value(i % 2 == 0)}}
    {}
    bool HasField(std::string_view name) const override { return fields_.contains(std::string(name)); }
    Value FieldValue(std::string_view name) const override { return fields_.at(std::string(name)); }

private:
    std::map<std::string, Value, std::less<>> fields_;
};

// Rows, parsed tree and evaluator are built once before the loop, so a pass measures evaluation
// alone. The tree is declared before the evaluator that is built on it, and so is destroyed after
// it.
void EvaluateOnRows(benchmark::State& state, const char* filter)
{
    std::vector<AccountRow> rows;
    for (int i = 0; i < 10000; ++i) {
        rows.emplace_back(i);
    }
    const auto tree = ardela::data::ParseFilter(filter);
    ardela::data::FilterEvaluator evaluator(*tree, {});
    for (auto _ : state) {
        int passing = 0;
        for (const AccountRow& row : rows) {
            passing += ardela::data::FilterAccepts(evaluator.Evaluate(row));
        }
        // Making the count observable stops the compiler from dropping the whole pass.
        benchmark::DoNotOptimize(passing);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}

void BM_PrefixMatch(benchmark::State& state)
{
    EvaluateOnRows(state, "(Numero = '2*')and(Numero <> '28*')and(Numero <> '29*')");
}
BENCHMARK(BM_PrefixMatch);

void BM_LikeOrList(benchmark::State& state)
{
    // Row 2704 has number 500048 and is visible, so it passes; row 2703, number 500011, matches
    // the same pattern but is hidden, because 2703 is a multiple of 3.
    EvaluateOnRows(state, "((Numero like '50%') or (Numero like '51%')or(Numero like '53%')) and Visible");
}
BENCHMARK(BM_LikeOrList);

// Each iteration builds a tree and frees it, so the time covers both.
void BM_Parse(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(ardela::data::ParseFilter(
            "(Numero<>'401') and (Numero like '401**') and (CompteTerminal) and ID in (1, 2, 3, 4)"));
    }
}
BENCHMARK(BM_Parse);

} // namespace

// The evaluator against SQLite running the same WHERE (FilterToSql) on the same 100,000 rows: a
// memory table filters, SQLite ":memory:" selects the IDs. Each filter is one pair of the run.
namespace {

using namespace ardela::data;

constexpr int kTableRows = 100'000;

// Holds a pointer to the filter text without owning it, so the text must outlive the run, as the
// string literals below do.
struct TableFilter {
    const char* text;
    bool caseInsensitive;
};

const TableFilter kPrefix{"(Numero = '2*')and(Numero <> '28*')and(Numero <> '29*')", false};
const TableFilter kLikeList{"((Numero like '50%') or (Numero like '51%')or(Numero like '53%')) and Visible",
                            false};
// Keeps about 30 % of the rows: three towns out of seven, and ages 30 to 99 out of 0 to 99.
const TableFilter kInList{"Ville IN ('Lyon', 'Lille', 'Rennes') AND Age >= 30", false};
// The one filter that ignores case: 'dur%' has to find both "Durand" and "DURAND", and 'évry' has
// to find "Évry", an accented letter that SQLite's built-in NOCASE does not fold.
const TableFilter kFoldedLike{"Nom like 'dur%' or Nom = 'évry'", true};
// Amounts run from 0.00 to 4999.99, so 500.51 to 2000.00 is about 30 % of them; leaving out two
// ages in a hundred brings that to about 29 %.
const TableFilter kAmount{"Montant > 500.5 AND Montant <= 2000 AND NOT (Age IN (17, 42))", false};

// EachRow picks from this array with % 8 and from the next with % 7, so a change in either length
// needs the same change there.
const char* const kBenchNoms[] = {"Martin", "Durand",  "Dubois", "Thomas",
                                  "Évry",   "Lefèvre", "DURAND", "Roux"};
const char* const kBenchVilles[] = {"Paris", "Lyon", "Marseille", "Toulouse", "Nantes", "Lille", "Rennes"};

// Hands the generated rows one at a time to write. The seed restarts at 7 on every call, so the
// memory table and the SQLite base are filled from the same sequence.
template <class Write>
void EachRow(Write write)
{
    std::uint64_t seed = 7;
    auto next = [&seed] {
        // The unsigned product wraps modulo 2^64, as intended in a linear congruential generator.
        // The shift keeps the top 31 bits, because the low bits of such a generator repeat after
        // short cycles.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(seed >> 33);
    };
    for (int i = 1; i <= kTableRows; ++i) {
        // Drawn on its own because it decides both the name and the suffix: 40 gives "Martin
        // fils", 5 gives "Lefèvre fils" and 4 gives plain "Évry".
        const unsigned r = next();
        write(i, std::to_string(100000 + next() % 800000),
              std::string(kBenchNoms[r % 8]) + (r % 5 == 0 ? " fils" : ""), kBenchVilles[next() % 7],
              static_cast<std::int64_t>(next() % 100), ardela::foundation::Money::FromCents(next() % 500000),
              next() % 3 != 0);
    }
}

std::unique_ptr<TQDMemoryTable> FilterTable()
{
    auto table = std::make_unique<TQDMemoryTable>();
    table->AddFieldDef("ID", TFieldType::ftInteger);
    table->AddFieldDef("Numero", TFieldType::ftString, 20);
    table->AddFieldDef("Nom", TFieldType::ftString, 50);
    table->AddFieldDef("Ville", TFieldType::ftString, 50);
    table->AddFieldDef("Age", TFieldType::ftInteger);
    table->AddFieldDef("Montant", TFieldType::ftCurrency);
    table->AddFieldDef("Visible", TFieldType::ftBoolean);
    table->Open();
    table->BeginUpdate();
    EachRow([&](int id, const std::string& numero, const std::string& nom, const char* ville,
                std::int64_t age, ardela::foundation::Money montant, bool visible) {
        table->Append();
        // Cell numbers follow the order of the AddFieldDef calls, from 0; FilterBase binds the
        // same values from 1.
        table->SetCell(0, id);
        table->SetCell(1, numero);
        table->SetCell(2, nom);
        table->SetCell(3, ville);
        table->SetCell(4, age);
        table->SetCell(5, montant);
        table->SetCell(6, visible);
        table->Post();
    });
    table->EndUpdate();
    return table;
}

// A ":memory:" database disappears with its connection, so the caller must keep the returned
// object for as long as it queries.
std::unique_ptr<SqliteDatabase> FilterBase()
{
    auto db = std::make_unique<SqliteDatabase>(":memory:", false);
    db->ExecuteScript(
        "CREATE TABLE Compte (ID INTEGER PRIMARY KEY, Numero TEXT, Nom TEXT, Ville TEXT, Age INTEGER, "
        "Montant FLOAT, Visible INTEGER)");
    db->Begin();
    auto& insert = db->Prepared("INSERT INTO Compte VALUES (?,?,?,?,?,?,?)");
    EachRow([&](int id, const std::string& numero, const std::string& nom, const char* ville,
                std::int64_t age, ardela::foundation::Money montant, bool visible) {
        // The one prepared statement serves all rows and must be reset after the previous step
        // before it accepts new values.
        insert.Reset();
        insert.Bind(1, static_cast<std::int64_t>(id));
        insert.Bind(2, numero);
        insert.Bind(3, nom);
        insert.Bind(4, std::string(ville));
        insert.Bind(5, age);
        insert.Bind(6, montant.ToDouble());
        insert.Bind(7, static_cast<std::int64_t>(visible));
        insert.Step();
    });
    db->Commit();
    return db;
}

// Times the move from unfiltered to filtered. The filter is switched off with the timer paused, so
// each timed call starts again from the full table.
void BM_Evaluator(benchmark::State& state, TableFilter filter)
{
    auto table = FilterTable();
    table->FilterSettings.CaseInsensitive = filter.caseInsensitive;
    table->SetFilter(filter.text);
    for (auto _ : state) {
        state.PauseTiming();
        table->SetFiltered(false);
        state.ResumeTiming();
        table->SetFiltered(true);
        // Both benchmarks publish this counter, so a pair whose figures differ shows that the two
        // engines do not keep the same rows.
        state.counters["rows"] = table->RecordCount();
    }
    state.SetItemsProcessed(state.iterations() * kTableRows);
}

// The filter is parsed and translated once, outside the loop. Preparing the statement, binding its
// parameters and stepping through the result are all timed.
void BM_SqliteWhere(benchmark::State& state, TableFilter filter)
{
    auto db = FilterBase();
    FilterOptions options;
    options.CaseInsensitive = filter.caseInsensitive;
    const FilterSql where = FilterToSql(
        *ParseFilter(filter.text), {"ID", "Numero", "Nom", "Ville", "Age", "Montant", "Visible"}, options);
    for (auto _ : state) {
        SqliteStatement statement(db->Handle(), "SELECT ID FROM Compte WHERE " + where.Sql);
        for (std::size_t i = 0; i < where.Parameters.size(); ++i) {
            // Parameters are bound in the order the translation lists them; the vector counts from
            // 0 and SQLite from 1.
            statement.Bind(static_cast<int>(i + 1), SqlFromValue(where.Parameters[i]));
        }
        int rows = 0;
        while (statement.Step()) {
            ++rows;
        }
        state.counters["rows"] = rows;
    }
    // Counts the rows of the table and not those selected, so the rates of a pair compare whatever
    // share the filter keeps.
    state.SetItemsProcessed(state.iterations() * kTableRows);
}

// The second argument becomes the suffix of the reported name, as in BM_Evaluator/prefix. Both
// benchmarks of a pair must get the same filter and suffix to be comparable.
BENCHMARK_CAPTURE(BM_Evaluator, prefix, kPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteWhere, prefix, kPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Evaluator, like_list, kLikeList)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteWhere, like_list, kLikeList)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Evaluator, in_list, kInList)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteWhere, in_list, kInList)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Evaluator, folded_like, kFoldedLike)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteWhere, folded_like, kFoldedLike)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Evaluator, amount, kAmount)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteWhere, amount, kAmount)->Unit(benchmark::kMillisecond);

} // namespace
