// A memory table against SQLite ":memory:" on the same 1,000,000-row CSV file: load, sort on
// two columns, filter. Each pair runs side by side in one program.
#include "bench_folder.h"
#include "data/connection/qd_memory_table.h"
#include "data/csv/csv_reader.h"
#include "data/sql/sqlite_database.h"
#include "foundation/core/money.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using namespace ardela::data;

// Both engines load this many rows; the sort and filter pairs start from the same loaded data.
constexpr int kRows = 1'000'000;

// The file, written once per run in the process's own folder.
const std::string& CsvFile()
{
    // The initialiser of the static runs once, so later callers get the path of the file already
    // written.
    static const std::string path = [] {
        const auto file = ardela::bench::ProcessFolder().File("memory-table.csv");
        static const char* noms[] = {"Martin",  "Bernard",  "Dubois",   "Thomas",  "Robert",
                                     "Richard", "Petit",    "Durand",   "Leroy",   "Moreau",
                                     "Simon",   "Laurent",  "Lefebvre", "Michel",  "Garcia",
                                     "David",   "Bertrand", "Roux",     "Vincent", "Fournier"};
        static const char* villes[] = {"Paris", "Lyon", "Marseille", "Toulouse", "Nantes", "Lille", "Rennes"};
        // Binary mode keeps the written "\r\n" as it stands on platforms that translate line ends.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "\"ID\";\"Nom\";\"Prenom\";\"Age\";\"Ville\";\"Montant\"\r\n";
        // The fixed seed gives the same sequence on each run, so results of separate runs compare
        // the same data. The unsigned product wraps modulo 2^64, and the shift keeps the top 31
        // bits, since the low bits of such a generator repeat in short cycles.
        std::uint64_t seed = 42;
        auto next = [&seed] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<unsigned>(seed >> 33);
        };
        for (int i = 1; i <= kRows; ++i) {
            const unsigned r = next();
            // One draw picks both the name and its suffix: r = 21 gives noms[1] and, being a
            // multiple of 7, "Bernard d'Est". Since C++17 the operands of << are evaluated from
            // left to right, so the later draws fall on the columns in their written order.
            out << '"' << i << "\";\"" << noms[r % 20] << (r % 7 == 0 ? " d'Est" : "") << "\";\"Prénom "
                << (next() % 5000) << "\";\"" << (next() % 100) << "\";\"" << villes[next() % 7] << "\";\""
                << (next() % 100000) << ',' << (next() % 100) << "\"\r\n";
        }
        return file;
    }();
    return path;
}

// The six fields are declared before the load, under the names of the file's header line. Both the
// declarations and the reading of the file count in the load benchmark.
std::unique_ptr<TQDMemoryTable> LoadedTable()
{
    auto table = std::make_unique<TQDMemoryTable>();
    table->AddFieldDef("ID", TFieldType::ftLargeint);
    table->AddFieldDef("Nom", TFieldType::ftString, 50);
    table->AddFieldDef("Prenom", TFieldType::ftString, 50);
    table->AddFieldDef("Age", TFieldType::ftInteger);
    table->AddFieldDef("Ville", TFieldType::ftString, 50);
    table->AddFieldDef("Montant", TFieldType::ftCurrency);
    table->LoadFromCSV(CsvFile());
    return table;
}

// The result of from_chars is not looked at: text that does not start with a number, or a number
// out of range, leaves 0, and characters after the digits are ignored.
std::int64_t Int(const std::string& text)
{
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The same file through prepared inserts in one transaction.
std::unique_ptr<SqliteDatabase> LoadedBase()
{
    auto db = std::make_unique<SqliteDatabase>(":memory:", false);
    db->ExecuteScript("CREATE TABLE Personne (ID INTEGER PRIMARY KEY, Nom TEXT, Prenom TEXT, Age INTEGER, "
                      "Ville TEXT, Montant FLOAT)");
    std::ifstream in(CsvFile(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The text is declared before the reader and so outlives it.
    const std::string text = bytes.str();
    CsvReader reader(text, ';');
    std::vector<std::string> values;
    // Takes the header line off first; as a row it would become a person with ID 0, since
    // Int("ID") is 0.
    reader.Next(values);
    // Without this SQLite would commit each of the million inserts on its own.
    db->Begin();
    auto& insert = db->Prepared("INSERT INTO Personne VALUES (?,?,?,?,?,?)");
    while (reader.Next(values)) {
        // SQLite refuses new bindings on a statement that was stepped and not reset.
        insert.Reset();
        insert.Bind(1, Int(values[0]));
        // The strings are moved out to spare copies; nothing reads them again before the next call
        // of Next fills the vector.
        insert.Bind(2, std::move(values[1]));
        insert.Bind(3, std::move(values[2]));
        insert.Bind(4, Int(values[3]));
        insert.Bind(5, std::move(values[4]));
        insert.Bind(6, ardela::foundation::Money::Parse(values[5]).ToDouble());
        insert.Step();
    }
    db->Commit();
    return db;
}

// SQLite hands over rows only as they are stepped, so the loop walks the whole result. The sum of
// the first column gives the caller a value that depends on each row.
std::int64_t StepAll(SqliteDatabase& db, const std::string& sql)
{
    SqliteStatement statement(db.Handle(), sql);
    std::int64_t sum = 0;
    while (statement.Step()) {
        sum += statement.ColumnInt64(0);
    }
    return sum;
}

void BM_Load_MemoryTable(benchmark::State& state)
{
    // Writes the file before the loop, so that the generator is not timed with the load.
    CsvFile();
    for (auto _ : state) {
        // The temporary table is destroyed at the end of this statement, so its release is timed
        // too.
        benchmark::DoNotOptimize(LoadedTable()->RecordCount());
    }
}
BENCHMARK(BM_Load_MemoryTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Load_SQLite(benchmark::State& state)
{
    CsvFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoadedBase());
    }
}
BENCHMARK(BM_Load_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sort_MemoryTable(benchmark::State& state)
{
    auto table = LoadedTable();
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the order with the clock stopped, so each pass sorts from a table without a
        // clause and not from the last pass's result.
        table->SetOrderClause("");
        state.ResumeTiming();
        table->SetOrderClause("Nom, Age DESC");
        benchmark::DoNotOptimize(table->CellAt(0, 0));
    }
}
BENCHMARK(BM_Sort_MemoryTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Sort_SQLite(benchmark::State& state)
{
    auto db = LoadedBase();
    for (auto _ : state) {
        // The table has no index on Nom or Age, so SQLite sorts the rows anew in each pass.
        benchmark::DoNotOptimize(
            StepAll(*db, "SELECT ID FROM Personne ORDER BY Nom COLLATE NOCASE, Age DESC"));
    }
}
BENCHMARK(BM_Sort_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Filter_MemoryTable(benchmark::State& state)
{
    auto table = LoadedTable();
    // The condition is given once; the loop only switches the filter off untimed and on again
    // timed.
    table->SetFilter("Age >= 50 AND Ville = 'Lyon'");
    for (auto _ : state) {
        state.PauseTiming();
        table->SetFiltered(false);
        state.ResumeTiming();
        table->SetFiltered(true);
        state.counters["rows"] = table->RecordCount();
    }
}
BENCHMARK(BM_Filter_MemoryTable)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Filter_SQLite(benchmark::State& state)
{
    auto db = LoadedBase();
    for (auto _ : state) {
        // Preparing the statement is inside the loop, so SQLite's compilation of the query counts
        // with its scan.
        SqliteStatement statement(db->Handle(), "SELECT ID FROM Personne WHERE Age >= 50 AND Ville = 'Lyon'");
        int rows = 0;
        while (statement.Step()) {
            ++rows;
        }
        // The memory table reports the same counter, so the two results can be checked against
        // each other.
        state.counters["rows"] = rows;
    }
}
BENCHMARK(BM_Filter_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
