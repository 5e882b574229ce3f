// The monthly breakdown of the result accounts over 100 000 ledger lines of one sector (a tenth
// of them lines of multi-line entries spread over a period), with its three tables, against
// libsqlite3 grouping the same lines by month on the same rows.

#include "accounting/balances/ventilation_mois.h"
#include "bench_folder.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/sql/sqlite_database.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace ardela::accounting {
namespace {

constexpr int kLignes = 100000;
// The number of entry headers; the spread lines are dealt out among them in turn.
constexpr int kMultilignes = 100;
const foundation::TDateTime kPremierJour = foundation::EncodeDate(2024, 1, 1);
// The last day is included: lines are dated up to it, and both benchmarks pass it as the end of
// their range.
const foundation::TDateTime kDernierJour = foundation::EncodeDate(2024, 12, 31);

// Must directly follow the call it checks, as the message read is that of the connection's latest
// error.
void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// A base of kLignes lines on income and expense accounts of sector 1 over the days of 2024; every
// tenth line belongs to one of kMultilignes multi-line entries of a period of three to twelve
// months. Answers its path.
std::string Remplit()
{
    const std::string path = bench::ProcessFolder().File("ventilation.s3db");
    data::TSQLRestLocal base(path, data::CreateModelArdela("bench"));
    base.CreateMissingTables();
    for (int i = 0; i < kMultilignes; ++i) {
        data::TSQLMultiligne entete;
        entete.Numero = i + 1;
        entete.DateOperation = kPremierJour;
        // The start moves from January to June and the end lies 2 to 8 months after it. Header 0
        // runs from 1 January to 1 March; header 41 starts in June (41 % 6 = 5) and ends 8 months
        // later, on 1 February 2025, so some periods go past the year that is asked for.
        entete.DebutPeriode = foundation::IncMonth(kPremierJour, i % 6);
        entete.FinPeriode = foundation::IncMonth(*entete.DebutPeriode, 2 + i % 7);
        entete.Secteur.value = 1;
        entete.Exercice.value = 2024;
        base.Add(entete);
    }
    // The lines go in through the ORM's own connection, after the headers, with a plain prepared
    // statement in one transaction.
    sqlite3* db = base.DB().Handle();
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(
              db,
              "INSERT INTO Ecriture (Numero,NumeroPiece,Libelle,Compte,CompteInterne,MontantDebit,"
              "MontantCredit,DateOperation,Exercice,Secteur,Status,Origine,Ventilation,"
              "CodeAnalytique1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
              -1, &insert, nullptr),
          db);
    for (int i = 0; i < kLignes; ++i) {
        // Two lines in three are income and the third is expense. The flag also picks the
        // accounts, the side of the amount and the origin below.
        const bool recette = i % 3 != 0;
        const bool etalee = i % 10 == 0;
        const std::string numero = std::to_string(i + 1) + "-1";
        // 2024 has 366 days, so the offsets 0 to 365 reach each day of it, 31 December included.
        const std::string date = foundation::DateToISO8601(kPremierJour + static_cast<double>(i % 366));
        // The amounts run from 1000 to 9999 cents, 10.00 to 99.99, so no line is zero.
        const double montant = foundation::Money::FromCents(1000 + i % 9000).ToDouble();
        Check(sqlite3_bind_text(insert, 1, numero.c_str(), -1, SQLITE_TRANSIENT), db);
        Check(sqlite3_bind_text(insert, 2, numero.c_str(), -1, SQLITE_TRANSIENT), db);
        // Literals live as long as the program, so SQLite may keep the pointer; the strings made
        // in this loop are bound with a copy instead.
        Check(sqlite3_bind_text(insert, 3, "Ligne du grand livre", -1, SQLITE_STATIC), db);
        Check(sqlite3_bind_text(insert, 4, recette ? "706000" : "606000", -1, SQLITE_STATIC), db);
        Check(sqlite3_bind_text(insert, 5, recette ? "I706" : "I606", -1, SQLITE_STATIC), db);
        Check(sqlite3_bind_double(insert, 6, recette ? 0 : montant), db);
        Check(sqlite3_bind_double(insert, 7, recette ? montant : 0), db);
        Check(sqlite3_bind_text(insert, 8, date.c_str(), -1, SQLITE_TRANSIENT), db);
        Check(sqlite3_bind_int64(insert, 9, 2024), db);
        Check(sqlite3_bind_int64(insert, 10, 1), db);
        Check(sqlite3_bind_int64(insert, 11, 0), db);
        // Spread lines get 7 for income and 6 for expense, the others 1 and 2.
        Check(sqlite3_bind_int64(insert, 12, etalee ? (recette ? 7 : 6) : (recette ? 1 : 2)), db);
        Check(sqlite3_bind_int64(insert, 13, etalee ? 1 + (i / 10) % kMultilignes : 0), db);
        Check(sqlite3_bind_text(insert, 14, "9999", -1, SQLITE_STATIC), db);
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    return path;
}

// The base is filled on the first call and shared, so both benchmarks read the same file. Both
// call this before their loop, which keeps the filling out of the times.
const std::string& Chemin()
{
    static const std::string path = Remplit();
    return path;
}

void BM_VentilationMois(benchmark::State& state)
{
    auto connexion = data::TQDConnection::CreateLocal(Chemin());
    connexion->Model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela("bench"));
    connexion->Connect();
    // The condition does not change between passes, so it is built once, outside the timing.
    const auto clause = ClauseVentilation(TPlanVentilation::Resultat, {});
    for (auto _ : state) {
        // The whole breakdown is made again in each pass; the count of one table is read so that
        // the result is used.
        auto ventilation = VentileParMois(*connexion, kPremierJour, kDernierJour, 1, clause);
        benchmark::DoNotOptimize(ventilation.Recettes->RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kLignes);
}

// The same lines summed by month, by side, in cents, as one grouping statement.
void BM_SqliteGroupByMonth(benchmark::State& state)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open(Chemin().c_str(), &db), db);
    std::int64_t somme = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        // Lines are grouped by month and by whether the credit is the larger side, at most 24
        // groups for the year. Each amount is rounded to whole cents before the sum, so the totals
        // are exact integers; the cast alone would cut a product that falls just below a whole
        // cent. Compiling the statement is timed too.
        Check(sqlite3_prepare_v2(
                  db,
                  "SELECT strftime('%m-%Y', DateOperation), MontantCredit > MontantDebit, "
                  "SUM(CAST(ROUND((MontantCredit - MontantDebit) * 100) AS INTEGER)) FROM Ecriture "
                  "WHERE (DateOperation>=?) AND (DateOperation<=?) AND (Status<>1) AND "
                  "((Compte LIKE '7%') OR (Compte LIKE '6%')) AND (Secteur=?) GROUP BY 1, 2",
                  -1, &statement, nullptr),
              db);
        Check(sqlite3_bind_text(statement, 1, foundation::DateToISO8601(kPremierJour).c_str(), -1,
                                SQLITE_TRANSIENT),
              db);
        // Dates are compared as text, in which "2024-12-31T10:00:00" sorts after "2024-12-31". The
        // added time keeps such a line of the last day inside the range.
        Check(sqlite3_bind_text(statement, 2, (foundation::DateToISO8601(kDernierJour) + "T23:59:59").c_str(),
                                -1, SQLITE_TRANSIENT),
              db);
        Check(sqlite3_bind_int64(statement, 3, 1), db);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // Adds up the groups of all passes, so that each row is read and the value kept after
            // the loop depends on them.
            somme += sqlite3_column_int64(statement, 2);
        }
        // Each pass prepares its own statement, so it is released here; one left open would also
        // make the closing below fail.
        sqlite3_finalize(statement);
    }
    benchmark::DoNotOptimize(somme);
    state.SetItemsProcessed(state.iterations() * kLignes);
    sqlite3_close(db);
}

// Both run the same fixed number of passes over the shared base.
BENCHMARK(BM_VentilationMois)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SqliteGroupByMonth)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace ardela::accounting
