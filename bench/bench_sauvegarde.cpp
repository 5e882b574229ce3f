// The backup of a local base into an archive and its restore, against SQLite's own online
// backup of the same base into a file (what `sqlite3 .backup` does).

#include "bench_folder.h"
#include "data/connection/qd_connection.h"
#include "data/connection/sauvegarde_sql.h"
#include "data/orm/record_ardela.h"
#include "data/sql/sqlite_database.h"
#include "foundation/core/money.h"
#include "foundation/platform/program_folders.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <stdlib.h>

namespace ardela::data {
namespace {

// The recursive query in Base counts up to this number, and the three benchmarks report their
// rates from it.
constexpr int kLignes = 100000;

// Its table is BenchLigne, the name used by the SQL that fills the base. The four fields are the
// columns which that insert names.
class TSQLBenchLigne : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLBenchLigne, TSQLArDeLaRecord)
    std::int64_t Exercice = 0;
    std::string Compte;
    std::string Libelle;
    foundation::Money Montant;
};

ARDELA_DEFINE_PERSISTENT(TSQLBenchLigne)
{
    c.Add("Exercice", &TSQLBenchLigne::Exercice);
    c.Add("Compte", &TSQLBenchLigne::Compte);
    c.Add("Libelle", &TSQLBenchLigne::Libelle);
    c.Add("Montant", &TSQLBenchLigne::Montant);
}

// The base that is saved and the one that is restored are opened with this same model, so both
// have the same table.
std::shared_ptr<const TSQLModel> Modele()
{
    return std::make_shared<const TSQLModel>(
        std::vector<const ClassDescriptor*>{&TSQLBenchLigne::StaticClass()}, "root");
}

// The model must be set before Connect. Base inserts into BenchLigne right after this call, so it
// relies on the connection having made the table from the model.
std::unique_ptr<TQDConnection> Connecte(const std::string& fichier)
{
    auto connexion = TQDConnection::CreateLocal(fichier);
    connexion->Model = Modele();
    connexion->Connect();
    return connexion;
}

// The base of the benchmarks, made once per process.
const std::string& Base()
{
    static const std::string base = [] {
        // the scripts' temporary folders below the process's own folder
        ::setenv("ARDELA_HOME", bench::ProcessFolder().File("home").c_str(), 1);
        // Comes after the variable is set, so that the folders are set up with the private home in
        // place.
        foundation::InitialiseDossiersProgramme();
        const std::string fichier = bench::ProcessFolder().File("base.s3db");
        auto connexion = Connecte(fichier);
        // The query counts from 1 to kLignes inside SQLite, so no row passes through the program.
        // Row 1 gets account 411101 and the amount 1001 / 100.0 = 10.01; with a plain 100 the
        // division would be between integers and give 10.
        if (!connexion->ExecSQL(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kLignes) +
                ") INSERT INTO BenchLigne (Exercice, Compte, Libelle, Montant) SELECT 2024, "
                "'411' || (100 + i % 900), 'Cotisation n° ' || i, (1000 + i) / 100.0 FROM n")) {
            // An exception leaves the static uninitialised, so the next benchmark that calls Base
            // tries again.
            throw std::runtime_error("base not filled");
        }
        return fichier;
    }();
    return base;
}

std::string Archive()
{
    return bench::ProcessFolder().File("base.ardela");
}

// Removes the archive of the pass before, since each pass writes to the same path. Opening the
// connection is part of the measured work.
void Sauvegarde(const std::string& archive)
{
    std::filesystem::remove(archive);
    auto connexion = Connecte(Base());
    TSauvegardeSQL sauvegarde;
    // The backup object gets a bare pointer. The connection is declared first and is therefore
    // destroyed after it.
    sauvegarde.SetConnection(connexion.get());
    sauvegarde.SetFichierCompresse(archive);
    sauvegarde.DemandePassword = false;
    if (!sauvegarde.Sauvegarde(true)) {
        throw std::runtime_error("backup not written");
    }
}

void BM_SauvegardeBase(benchmark::State& state)
{
    // Makes the base before the loop, so that filling it does not count in the first backup.
    Base();
    for (auto _ : state) {
        Sauvegarde(Archive());
    }
    state.SetItemsProcessed(state.iterations() * kLignes);
}
// Measured in elapsed time, because waiting for the disk would not show in processor time.
BENCHMARK(BM_SauvegardeBase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestaureBase(benchmark::State& state)
{
    // Writes its own archive, so this benchmark also works when it is run alone.
    Sauvegarde(Archive());
    const std::string cible = bench::ProcessFolder().File("restauree.s3db");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(cible);
        // Each pass restores into a newly made base without lines. Removing the old file and
        // connecting happen with the clock stopped.
        auto connexion = Connecte(cible);
        state.ResumeTiming();
        TSauvegardeSQL restauration;
        restauration.SetConnection(connexion.get());
        restauration.SetFichierCompresse(Archive());
        restauration.DemandePassword = false;
        // A failed restore ends the run, so no time is reported for work that was not done.
        if (!restauration.Restaure(0, nullptr)) {
            throw std::runtime_error("backup not restored");
        }
    }
    state.SetItemsProcessed(state.iterations() * kLignes);
}
BENCHMARK(BM_RestaureBase)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: SQLite copies the base's pages into another file, synced as a save would be.
void BM_SqliteBackup(benchmark::State& state)
{
    const std::string copie = bench::ProcessFolder().File("copie.s3db");
    for (auto _ : state) {
        // Starts each pass without a copy, so pages are written to a new file and not over the
        // last one.
        std::filesystem::remove(copie);
        const SqliteDatabase source(Base(), true);
        const SqliteDatabase destination(copie, false);
        // Declared after both databases, so the backup is finished before they close. The deleter
        // is not called when the init gave null, which the test below handles.
        const std::unique_ptr<sqlite3_backup, int (*)(sqlite3_backup*)> backup(
            sqlite3_backup_init(destination.Handle(), "main", source.Handle(), "main"),
            sqlite3_backup_finish);
        // With -1 all remaining pages are copied in one call. Any answer but SQLITE_DONE, a busy
        // or locked base included, stops the run.
        if (!backup || sqlite3_backup_step(backup.get(), -1) != SQLITE_DONE) {
            throw std::runtime_error("sqlite backup failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kLignes);
}
BENCHMARK(BM_SqliteBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ardela::data
