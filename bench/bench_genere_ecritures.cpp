// The server's generation of the ledger lines of 10 000 simple entries (two signed lines each)
// against a plain libsqlite3 loop inserting the same 20 000 rows into the same table: a size that
// shows the cost per line, both sides growing with it alike, in seconds per run rather than minutes.

#include "bench_folder.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_batch.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "server/services/genere_ecritures.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>

namespace ardela::server {
namespace {

using data::TID;
using foundation::Money;

// Shared by both benchmarks, so that each handles 10 000 entries per run.
constexpr int kSaisies = 10000;
const foundation::TDateTime kPremierJour = foundation::EncodeDate(2024, 1, 1);

// Removes a file left under the same name, so that the base made at this path starts empty; a
// missing file is no error for remove.
std::string NouveauChemin(const char* name)
{
    const std::string path = bench::ProcessFolder().File(std::string(name) + ".s3db");
    std::filesystem::remove(path);
    return path;
}

// Even entries go to one account and odd ones to the other. Both benchmarks call this, which keeps
// their rows alike; the two numbers must stay among the accounts that Remplit adds.
std::string CompteDe(int i)
{
    return i % 2 == 0 ? "706000" : "756000";
}

std::string LibelleDe(int i)
{
    return "Cotisation n° " + std::to_string(i);
}

// A base with the fiscal year, its chart and the entries; answers the IDs as the request's JSON.
std::string Remplit(data::TSQLRestLocal& base)
{
    base.CreateMissingTables();
    data::TSQLExercices exercice;
    exercice.InitDefaut(kPremierJour, foundation::EncodeDate(2024, 12, 31));
    base.Add(exercice, true, true);
    for (const char* numero : {"706000", "756000", "512000"}) {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.Exercice.value = 2024;
        compte.CompteTerminal = true;
        base.Add(compte);
    }
    data::TSQLBatch batch(base, data::TSQLSaisie::StaticClass());
    // One record serves all the entries: each turn sets every field used here again before the
    // batch takes it.
    data::TSQLSaisie saisie;
    for (int i = 0; i < kSaisies; ++i) {
        saisie.Origine = foundation::TTypeOperation::C_OPERATION_RECETTE;
        saisie.CodeArticle = CompteDe(i);
        saisie.ModePaiement = "512000";
        // Amounts go up by one cent per entry, from 10.00 for i = 0 to 109.99 for i = 9999.
        saisie.Montant = Money::FromCents(1000 + i);
        saisie.Libelle = LibelleDe(i);
        // The offset runs from 0 to 364 days. 2024 has 366 days, so the dates go from 1 January to
        // 30 December and stay inside the fiscal year added above.
        saisie.DateOperation = kPremierJour + static_cast<double>(i % 365);
        saisie.Exercice.value = 2024;
        saisie.Secteur.value = 1;
        batch.Add(saisie);
    }
    std::string ids = "[";
    // The IDs are known only once the batch is sent. A text longer than its opening bracket
    // already holds an ID and needs a comma first: 1, 2 and 3 give "[1,2,3]", and no ID at all
    // gives "[]".
    for (const TID id : base.BatchSend(batch)) {
        ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
    }
    return ids + "]";
}

// Fills the base once, outside the timed loop, then generates the lines of the same entries in
// each run from the one request that lists all their IDs.
void BM_GenereEcritures(benchmark::State& state)
{
    RegisterServerLayer();
    const std::string path = NouveauChemin("genere");
    data::TSQLRestLocal base(path, data::CreateModelArdela("bench"));
    const std::string ids = Remplit(base);
    // The first member is a factory: each call of it makes a new signature service with the same
    // key.
    const TServeurContexte contexte{
        [] { return std::make_unique<data::THmacSignatureService>("clé du banc"); },
        bench::ProcessFolder().Path(), VersionDeCeServeur()};
    const TServiceRequest request{"bench", {{"Table", "Saisie"}, {"IDs", ids}}, {}, {}, {}};
    for (auto _ : state) {
        // The lines of the run before are deleted with the clock stopped, so each timed run starts
        // from an empty table.
        state.PauseTiming();
        base.Execute("DELETE FROM Ecriture");
        state.ResumeTiming();
        const auto answer = GenereEcritures(request, base, contexte);
        if (answer.Status != 200) {
            state.SkipWithError(answer.Body.c_str());
        }
    }
    // Items are entries and not ledger lines: three runs count 30 000 items. The plain loop counts
    // the same way, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kSaisies);
    std::filesystem::remove(path);
}

// Accepts the success codes of exec, prepare and bind as well as the two of step. It must follow
// the checked call at once, because sqlite3_errmsg tells of the latest call on the connection.
void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call. Callers pass temporaries, such as
// the line number, that are gone before sqlite3_step reads the value. Indexes start at 1.
void Texte(sqlite3_stmt* statement, int index, const std::string& text)
{
    Check(sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT),
          sqlite3_db_handle(statement));
}

// Two rows per entry into the same table with its indexes, one prepared statement, no signing.
void BM_PlainInsertLignes(benchmark::State& state)
{
    RegisterServerLayer();
    const std::string path = NouveauChemin("plain-lignes");
    {
        // The ORM makes the table and its indexes, so both benchmarks write to the same schema.
        // The block ends the store's life before sqlite3 opens the file.
        data::TSQLRestLocal base(path, data::CreateModelArdela("bench"));
        base.CreateMissingTables();
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    for (auto _ : state) {
        state.PauseTiming();
        Check(sqlite3_exec(db, "DELETE FROM Ecriture", nullptr, nullptr, nullptr), db);
        state.ResumeTiming();
        // One transaction for all the rows; without it SQLite would commit after each INSERT and
        // the loop would mostly measure commits.
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db,
                                 "INSERT INTO Ecriture (Numero,NumeroSaisie,Compte,ContrePartie,MontantDebit,"
                                 "MontantCredit,Journal,Libelle,DateOperation,Exercice,Secteur) VALUES "
                                 "(?,?,?,?,?,?,?,?,?,?,?)",
                                 -1, &insert, nullptr),
              db);
        for (int i = 0; i < kSaisies; ++i) {
            const std::string compte = CompteDe(i);
            const std::string libelle = LibelleDe(i);
            const std::string date = foundation::DateToISO8601(kPremierJour + static_cast<double>(i % 365));
            const double montant = Money::FromCents(1000 + i).ToDouble();
            // The first row debits 512000 and the second credits the entry's account, with the two
            // accounts swapped as counterpart. For i = 0, "1-1" debits 10.00 on 512000 against
            // 706000, and "1-2" credits 10.00 on 706000 against 512000.
            for (int position = 1; position <= 2; ++position) {
                const bool debit = position == 1;
                Texte(insert, 1, std::to_string(i + 1) + "-" + std::to_string(position));
                Check(sqlite3_bind_int64(insert, 2, i + 1), db);
                Texte(insert, 3, debit ? "512000" : compte);
                Texte(insert, 4, debit ? compte : "512000");
                Check(sqlite3_bind_double(insert, 5, debit ? montant : 0), db);
                Check(sqlite3_bind_double(insert, 6, debit ? 0 : montant), db);
                Texte(insert, 7, "BQ");
                Texte(insert, 8, libelle);
                Texte(insert, 9, date);
                Check(sqlite3_bind_int64(insert, 10, 2024), db);
                Check(sqlite3_bind_int64(insert, 11, 1), db);
                Check(sqlite3_step(insert), db);
                // SQLite refuses new bindings on a statement that has been stepped and not reset.
                // Old values survive the reset, but the next row binds all eleven again.
                sqlite3_reset(insert);
            }
        }
        // Each run prepares its own statement, so it is finalized here; sqlite3_close refuses to
        // close a connection that still has one.
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    state.SetItemsProcessed(state.iterations() * kSaisies);
    sqlite3_close(db);
    std::filesystem::remove(path);
}

BENCHMARK(BM_GenereEcritures)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainInsertLignes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace ardela::server
