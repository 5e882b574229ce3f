// The ORM against a plain libsqlite3 loop doing the same work: a batch insert of ledger-like
// rows, and reading them back as a JSON result table.

#include "bench_folder.h"
#include "data/orm/record_ardela.h"
#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <charconv>
#include <filesystem>

namespace ardela::data {
namespace {

// Both the inserts and the reads report their rates from this count, so it must match the rows
// that FillOrm and FillPlain write.
constexpr int kRows = 100000;

// The table of this class is BenchEcriture, the name that kSelect reads and that FillPlain creates
// by hand. A field added here must also go into FillPlain's table and insert and into kSelect, or
// the two sides no longer do the same work.
class TSQLBenchEcriture : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLBenchEcriture, TSQLArDeLaRecord)
    std::int64_t Exercice = 0;
    std::string Compte;
    std::string Libelle;
    foundation::Money MontantDebit;
    foundation::Money MontantCredit;
    foundation::TDateTime DateEcriture;
    std::int64_t Piece = 0;
    bool Pointee = false;
};

// Ties each column name to its member. kSelect asks for these names, so renaming one here breaks
// the read through the ORM.
ARDELA_DEFINE_PERSISTENT(TSQLBenchEcriture)
{
    c.Add("Exercice", &TSQLBenchEcriture::Exercice);
    c.Add("Compte", &TSQLBenchEcriture::Compte);
    c.Add("Libelle", &TSQLBenchEcriture::Libelle);
    c.Add("MontantDebit", &TSQLBenchEcriture::MontantDebit);
    c.Add("MontantCredit", &TSQLBenchEcriture::MontantCredit);
    c.Add("DateEcriture", &TSQLBenchEcriture::DateEcriture).AsDate();
    c.Add("Piece", &TSQLBenchEcriture::Piece);
    c.Add("Pointee", &TSQLBenchEcriture::Pointee);
}

// The model holds this one class, so CreateMissingTables deals with no other record of the
// program.
std::shared_ptr<const TSQLModel> BenchModel()
{
    return std::make_shared<const TSQLModel>(
        std::vector<const ClassDescriptor*>{&TSQLBenchEcriture::StaticClass()}, "root");
}

// Removes what an earlier pass left under the same name. FillPlain's CREATE TABLE has no IF NOT
// EXISTS and would fail on an old file; a file that is not there is no error for remove.
std::string FreshPath(const char* name)
{
    const std::string path = bench::ProcessFolder().File(std::string(name) + ".s3db");
    std::filesystem::remove(path);
    return path;
}

const foundation::TDateTime kFirstDay = foundation::EncodeDate(2024, 1, 1);

// Gives 900 different accounts in turn: 0 gives 411100, 899 gives 411999 and 900 gives 411100
// again.
std::string CompteOf(int i)
{
    return "411" + std::to_string(100 + i % 900);
}

// The number makes each label different, unlike the accounts, which repeat.
std::string LibelleOf(int i)
{
    return "Cotisation n° " + std::to_string(i);
}

// One record serves for all rows. Each declared field is assigned again in each pass, so no value
// of the row before remains. The rows are gathered in the batch and sent together after the loop.
void FillOrm(TSQLRestLocal& rest)
{
    TSQLBatch batch(rest, TSQLBenchEcriture::StaticClass());
    TSQLBenchEcriture ligne;
    for (int i = 0; i < kRows; ++i) {
        ligne.Exercice = 2024;
        ligne.Compte = CompteOf(i);
        ligne.Libelle = LibelleOf(i);
        // Rows alternate between the two sides: row 4 has a debit of 1004 cents, 10.04, and no
        // credit, while row 5 has a credit of 10.05 and no debit.
        ligne.MontantDebit = foundation::Money::FromCents(i % 2 == 0 ? 1000 + i : 0);
        ligne.MontantCredit = foundation::Money::FromCents(i % 2 == 0 ? 0 : 1000 + i);
        // The offset of 0 to 364 days stays within 2024, a leap year, so the last day used is 30
        // December.
        ligne.DateEcriture = kFirstDay + static_cast<double>(i % 365);
        ligne.Piece = i;
        ligne.Pointee = i % 3 == 0;
        batch.Add(ligne);
    }
    rest.BatchSend(batch);
}

void BM_OrmBatchInsert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshPath("orm-insert");
        {
            // The inner block ends the life of the base before its file is removed. The clock is
            // stopped by then, so closing is not measured, and neither is the creation of the
            // tables above FillOrm.
            TSQLRestLocal rest(path, BenchModel());
            rest.CreateMissingTables();
            state.ResumeTiming();
            FillOrm(rest);
            state.PauseTiming();
        }
        std::filesystem::remove(path);
        // The next pass begins with PauseTiming, which needs a running clock.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The codes let through are the three that mean success: OK from most calls, ROW and DONE from
// sqlite3_step. The message belongs to the connection's latest call, so the check must directly
// follow the call it is for.
void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// The same table, stamps and conversions as the ORM writes, with one prepared statement.
void FillPlain(sqlite3* db)
{
    Check(sqlite3_exec(
              db,
              "CREATE TABLE BenchEcriture(ID INTEGER PRIMARY KEY, Created TEXT COLLATE NOCASE, Modified "
              "TEXT COLLATE NOCASE, Exercice INTEGER, Compte TEXT COLLATE NOCASE, Libelle TEXT COLLATE "
              "NOCASE, MontantDebit FLOAT, MontantCredit FLOAT, DateEcriture TEXT COLLATE NOCASE, Piece "
              "INTEGER, Pointee INTEGER)",
              nullptr, nullptr, nullptr),
          db);
    // Groups the inserts into one commit; otherwise each row would be a transaction with its own
    // write to disk.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    Check(
        sqlite3_prepare_v2(db,
                           "INSERT INTO BenchEcriture (Created,Modified,Exercice,Compte,Libelle,MontantDebit,"
                           "MontantCredit,DateEcriture,Piece,Pointee) VALUES (?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr),
        db);
    // The stamp is taken once and bound as both Created and Modified of each row.
    const std::string now = foundation::DateTimeToISO8601Text(foundation::Now());
    for (int i = 0; i < kRows; ++i) {
        const std::string compte = CompteOf(i);
        const std::string libelle = LibelleOf(i);
        const std::string date = foundation::DateToISO8601(kFirstDay + static_cast<double>(i % 365));
        // SQLITE_TRANSIENT makes SQLite take its own copy at the bind. It is costlier than
        // SQLITE_STATIC, but leaves the strings free to be destroyed or changed afterwards.
        Check(sqlite3_bind_text(insert, 1, now.c_str(), static_cast<int>(now.size()), SQLITE_TRANSIENT), db);
        Check(sqlite3_bind_text(insert, 2, now.c_str(), static_cast<int>(now.size()), SQLITE_TRANSIENT), db);
        Check(sqlite3_bind_int64(insert, 3, 2024), db);
        Check(sqlite3_bind_text(insert, 4, compte.c_str(), static_cast<int>(compte.size()), SQLITE_TRANSIENT),
              db);
        Check(
            sqlite3_bind_text(insert, 5, libelle.c_str(), static_cast<int>(libelle.size()), SQLITE_TRANSIENT),
            db);
        Check(sqlite3_bind_double(insert, 6,
                                  foundation::Money::FromCents(i % 2 == 0 ? 1000 + i : 0).ToDouble()),
              db);
        Check(sqlite3_bind_double(insert, 7,
                                  foundation::Money::FromCents(i % 2 == 0 ? 0 : 1000 + i).ToDouble()),
              db);
        Check(sqlite3_bind_text(insert, 8, date.c_str(), static_cast<int>(date.size()), SQLITE_TRANSIENT),
              db);
        Check(sqlite3_bind_int64(insert, 9, i), db);
        Check(sqlite3_bind_int64(insert, 10, i % 3 == 0 ? 1 : 0), db);
        Check(sqlite3_step(insert), db);
        // The statement must be reset before the next row's binds, which SQLite refuses on a
        // stepped statement. The old bindings stay until they are replaced, and all ten are.
        sqlite3_reset(insert);
    }
    // The callers close the base later, and sqlite3_close refuses while a statement is still open.
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

void BM_PlainInsert(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = FreshPath("plain-insert");
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        state.ResumeTiming();
        FillPlain(db);
        state.PauseTiming();
        // The commit is already done inside FillPlain and so is timed; only the closing and the
        // removal of the file are left out.
        sqlite3_close(db);
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Both readers run this same text. PlainJson takes its keys from the result's column names, so the
// order here is also the order of the keys in its objects.
constexpr const char* kSelect =
    "SELECT ID, Exercice, Compte, Libelle, MontantDebit, MontantCredit, DateEcriture, Piece, Pointee FROM "
    "BenchEcriture";

void BM_OrmReadJson(benchmark::State& state)
{
    const std::string path = FreshPath("orm-read");
    TSQLRestLocal rest(path, BenchModel());
    rest.CreateMissingTables();
    // The base is filled once before the loop, so the passes measure only reading.
    FillOrm(rest);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = rest.ExecuteJson(kSelect);
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    // The length of the last pass's JSON, reported by both read benchmarks so that their outputs
    // can be compared in size.
    state.counters["json_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove(path);
}

void AppendEscaped(std::string& out, const unsigned char* text, int size)
{
    out.push_back('"');
    for (int i = 0; i < size; ++i) {
        const char c = static_cast<char>(text[i]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (text[i] < 0x20) {
            // Six characters and the closing zero need seven bytes.
            char buffer[8];
            snprintf(buffer, sizeof buffer, "\\u%04x", text[i]);
            out += buffer;
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// The same expanded JSON written straight from a prepared statement.
std::string PlainJson(sqlite3* db)
{
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr), db);
    const int columns = sqlite3_column_count(select);
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c) {
        // The keys are built once with their quotes and colon, so each row only appends them.
        names.push_back("\"" + std::string(sqlite3_column_name(select, c)) + "\":");
    }
    std::string out = "[";
    bool first = true;
    // Large enough for the longest outputs: 20 characters for a 64-bit integer and 24 for a double
    // in its shortest form.
    char buffer[32];
    while (sqlite3_step(select) == SQLITE_ROW) {
        out += first ? "{" : ",{";
        first = false;
        for (int c = 0; c < columns; ++c) {
            if (c > 0) {
                out.push_back(',');
            }
            out += names[c];
            // The type is asked for each value, since SQLite stores it per value and not per
            // column.
            switch (sqlite3_column_type(select, c)) {
            case SQLITE_INTEGER:
                out.append(buffer, std::to_chars(buffer, buffer + 32, sqlite3_column_int64(select, c)).ptr);
                break;
            case SQLITE_FLOAT:
                // to_chars writes the shortest text that reads back as the same double, so 10.04
                // stays 10.04 and 10.0 becomes 10.
                out.append(buffer, std::to_chars(buffer, buffer + 32, sqlite3_column_double(select, c)).ptr);
                break;
            case SQLITE_TEXT:
                AppendEscaped(out, sqlite3_column_text(select, c), sqlite3_column_bytes(select, c));
                break;
            // Takes nulls, and would also turn a blob into null; the table filled here holds no
            // blob.
            default:
                out += "null";
            }
        }
        out.push_back('}');
    }
    out.push_back(']');
    sqlite3_finalize(select);
    return out;
}

void BM_PlainReadJson(benchmark::State& state)
{
    const std::string path = FreshPath("plain-read");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    FillPlain(db);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = PlainJson(db);
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.counters["json_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * kRows);
    sqlite3_close(db);
    std::filesystem::remove(path);
}

// The inserts run a fixed five passes, as each one builds a whole new base; the reads leave the
// number to the library.
BENCHMARK(BM_OrmBatchInsert)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainInsert)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OrmReadJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadJson)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ardela::data
