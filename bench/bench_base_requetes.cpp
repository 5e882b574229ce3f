// The query base against the base itself: a year of ledger lines copied into the in-memory
// engine and a report's grouped query run there, against the same grouped SELECT on the file.
#include "bench_folder.h"
#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_column.h"
#include "data/sql/sqlite_database.h"
#include "session/reports/moteur_memoire.h"

#include <benchmark/benchmark.h>

#include <string>

namespace ardela::session {
namespace {

constexpr int kLignes = 200'000;
constexpr const char* kGroupe =
    "SELECT Compte, Secteur, SUM(MontantDebit) AS Debit, SUM(MontantCredit) AS Credit, COUNT(*) AS N "
    "FROM Ecriture WHERE Exercice = 2024 GROUP BY Compte, Secteur ORDER BY Compte, Secteur";

// A file base with a year of ledger lines over 400 accounts and 4 sectors.
const std::string& Chemin()
{
    static const bench::PrivateFolder dossier;
    static const std::string chemin = [] {
        const std::string fichier = (dossier.Path() / "base.db3").string();
        data::SqliteDatabase base(fichier, false);
        base.ExecuteScript("CREATE TABLE Ecriture (ID INTEGER PRIMARY KEY, Compte TEXT, Exercice INTEGER, "
                           "Secteur INTEGER, DateOperation TEXT, Libelle TEXT, MontantDebit REAL, "
                           "MontantCredit REAL)");
        data::SqliteTransaction transaction(base);
        for (int i = 0; i < kLignes; ++i) {
            base.Execute(
                "INSERT INTO Ecriture (Compte, Exercice, Secteur, DateOperation, Libelle, MontantDebit, "
                "MontantCredit) VALUES (?, 2024, ?, ?, 'Ligne', ?, ?)",
                {std::to_string(600000 + (i % 400) * 10), std::int64_t{1 + i % 4},
                 std::string("2024-") + (i % 12 < 9 ? "0" : "") + std::to_string(1 + i % 12) + "-15",
                 (i % 2 == 0 ? 12.5 : 0.0), (i % 2 == 0 ? 0.0 : 7.25)});
        }
        transaction.Commit();
        return fichier;
    }();
    return chemin;
}

// The lines read from the file into a memory table, as the base answers them, registered in the
// in-memory engine, then the grouped query there.
void BM_BaseRequetes(benchmark::State& state)
{
    data::SqliteDatabase base(Chemin(), true);
    std::int64_t groupes = 0;
    for (auto _ : state) {
        data::TQDMemoryTable lignes;
        data::SqliteStatement lecture(base.Handle(), "SELECT * FROM Ecriture WHERE Exercice = 2024");
        const data::TFieldType types[] = {data::TFieldType::ftLargeint, data::TFieldType::ftString,
                                          data::TFieldType::ftInteger,  data::TFieldType::ftInteger,
                                          data::TFieldType::ftDateTime, data::TFieldType::ftString,
                                          data::TFieldType::ftCurrency, data::TFieldType::ftCurrency};
        for (int i = 0; i < lecture.ColumnCount(); ++i) {
            lignes.AddFieldDef(lecture.ColumnName(i), types[i]);
        }
        lignes.Open();
        lignes.ReserveRows(kLignes);
        while (lecture.Step()) {
            lignes.Append();
            for (int i = 0; i < lecture.ColumnCount(); ++i) {
                lignes.SetCell(i, data::ValueFromSql(lecture.Column(i)));
            }
            lignes.Post();
        }
        TMoteurMemoire moteur;
        moteur.Enregistre("ECRITURE", lignes);
        groupes += moteur.Execute(kGroupe, {})->RecordCount();
    }
    benchmark::DoNotOptimize(groupes);
    state.SetItemsProcessed(state.iterations() * kLignes);
}

// The same grouped SELECT on the file.
void BM_SelectFichier(benchmark::State& state)
{
    data::SqliteDatabase base(Chemin(), true);
    std::int64_t groupes = 0;
    for (auto _ : state) {
        data::SqliteStatement requete(base.Handle(), kGroupe);
        while (requete.Step()) {
            ++groupes;
        }
    }
    benchmark::DoNotOptimize(groupes);
    state.SetItemsProcessed(state.iterations() * kLignes);
}

BENCHMARK(BM_BaseRequetes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SelectFichier)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace ardela::session
