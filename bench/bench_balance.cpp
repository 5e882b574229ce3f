// The balance of a fiscal year over 1 000 000 ledger lines, as the server's generation writes it
// into a user's copies of the official, internal and analytic charts and into the year's history,
// against the same five SQL GROUP BY (account, internal account, three analytic codes) run by
// libsqlite3 on the same rows with nothing written; and a save's share of it, the balances that
// the two lines of one entry move, against that whole rebuild.

#include "accounting/generation/parametre_generation.h"
#include "bench_folder.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_batch.h"
#include "data/sql/sqlite_database.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "server/services/genere_compta.h"
#include "server/services/service_registry.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>

namespace ardela::server {
namespace {

using data::TID;

constexpr int kLignes = 1000000;
constexpr int kComptes = 200;
constexpr TID kUtilisateur = 7;
const foundation::TDateTime kPremierJour = foundation::EncodeDate(2024, 1, 1);

void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

std::string CompteDe(int i)
{
    return std::to_string(601000 + (i % kComptes) * 10);
}

// The request of the whole year 2024, all lines by operation date.
data::TSQLParametreGeneration Demande()
{
    data::TSQLParametreGeneration param;
    param.Exercice.value = 2024;
    param.Utilisateur.value = kUtilisateur;
    param.DateDebut = kPremierJour;
    param.DateFin = foundation::EncodeDate(2024, 12, 31);
    param.TypeGeneration = foundation::TTypeGeneration::tgTout;
    param.geoOptions = foundation::TGEOptions{foundation::TGEOption::geoDateOp};
    param.Periode = foundation::TPeriodeGeneration::pgToutExercice;
    return param;
}

// A base with the year, a chart of kComptes accounts under their class, the user's copies and
// kLignes lines spread over the accounts and the days; answers its path.
std::string Remplit()
{
    const std::string path = bench::ProcessFolder().File("balance.s3db");
    data::TSQLRestLocal base(path, data::CreateModelArdela("bench"));
    base.CreateMissingTables();
    data::TSQLExercices exercice;
    exercice.InitDefaut(kPremierJour, foundation::EncodeDate(2024, 12, 31));
    base.Add(exercice, true, true);
    data::TSQLBatch batch(base, data::TSQLPlanComptableOfficielUser::StaticClass());
    data::TSQLPlanComptableOfficielUser compte;
    compte.Exercice.value = 2024;
    compte.Utilisateur.value = kUtilisateur;
    compte.Secteur.value = 1;
    compte.Numero = "6";
    batch.Add(compte);
    compte.ComptePere = "6";
    compte.CompteTerminal = true;
    for (int i = 0; i < kComptes; ++i) {
        compte.Numero = CompteDe(i);
        batch.Add(compte);
    }
    base.BatchSend(batch);
    data::TSQLPlanComptableInterneUser interne;
    interne.Exercice.value = 2024;
    interne.Utilisateur.value = kUtilisateur;
    interne.Secteur.value = 1;
    interne.Numero = "I1";
    base.Add(interne);

    sqlite3* db = base.DB().Handle();
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(
              db,
              "INSERT INTO Ecriture (Numero,NumeroSaisie,Compte,CompteInterne,MontantDebit,"
              "MontantCredit,Journal,DateOperation,Exercice,Secteur,CodeAnalytique1,CodeAnalytique2,"
              "CodeAnalytique3) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
              -1, &insert, nullptr),
          db);
    for (int i = 0; i < kLignes; ++i) {
        const std::string numero = std::to_string(i / 2 + 1) + "-" + std::to_string(i % 2 + 1);
        const std::string numeroCompte = i % 2 == 0 ? CompteDe(i / 2) : "512000";
        const std::string date = foundation::DateToISO8601(kPremierJour + static_cast<double>(i % 365));
        const double montant = foundation::Money::FromCents(1000 + i / 2).ToDouble();
        // every bind checked: a placeholder the statement lacks must stop the bench
        Check(sqlite3_bind_text(insert, 1, numero.c_str(), -1, SQLITE_TRANSIENT), db);
        Check(sqlite3_bind_int64(insert, 2, i / 2 + 1), db);
        Check(sqlite3_bind_text(insert, 3, numeroCompte.c_str(), -1, SQLITE_TRANSIENT), db);
        Check(sqlite3_bind_text(insert, 4, i % 2 == 0 ? "I1" : "", -1, SQLITE_STATIC), db);
        Check(sqlite3_bind_double(insert, 5, i % 2 == 0 ? montant : 0), db);
        Check(sqlite3_bind_double(insert, 6, i % 2 == 0 ? 0 : montant), db);
        Check(sqlite3_bind_text(insert, 7, "BQ", -1, SQLITE_STATIC), db);
        Check(sqlite3_bind_text(insert, 8, date.c_str(), -1, SQLITE_TRANSIENT), db);
        Check(sqlite3_bind_int64(insert, 9, 2024), db);
        Check(sqlite3_bind_int64(insert, 10, 1), db);
        for (int code = 11; code <= 13; ++code) {
            Check(sqlite3_bind_text(insert, code, i % 2 == 0 ? "9999" : "", -1, SQLITE_STATIC), db);
        }
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    return path;
}

// The base of both benchmarks, built once in the process's folder.
const std::string& Chemin()
{
    static const std::string path = Remplit();
    return path;
}

void BM_BalanceExercice(benchmark::State& state)
{
    RegisterServerLayer();
    data::TSQLRestLocal base(Chemin(), data::CreateModelArdela("bench"), true);
    const auto param = Demande();
    for (auto _ : state) {
        state.PauseTiming();
        base.DB().Execute("UPDATE PlanComptableOfficielUser SET TotalDebit=0, TotalCredit=0");
        state.ResumeTiming();
        EcritBalances(base, param, kUtilisateur, 1, {1}, true);
    }
    state.SetItemsProcessed(state.iterations() * kLignes);
}

// What a save adds to its lines' rewrite: the balances that the two lines of one entry move,
// kept in step with them in the same transaction, in place of the rebuild above.
void BM_SoldesSaisie(benchmark::State& state)
{
    RegisterServerLayer();
    data::TSQLRestLocal base(Chemin(), data::CreateModelArdela("bench"), true);
    const TID saisie = kLignes / 4;
    double ecart = 0.01;
    for (auto _ : state) {
        data::SqliteTransaction transaction(base.DB());
        SuitSoldes(base, {saisie}, [&] {
            base.DB().Execute("UPDATE Ecriture SET MontantDebit = MontantDebit + ?, MontantCredit = "
                              "MontantCredit + ? WHERE NumeroSaisie = ? AND Numero LIKE '%-1'",
                              {ecart, 0.0, saisie});
            base.DB().Execute("UPDATE Ecriture SET MontantCredit = MontantCredit + ? WHERE NumeroSaisie = ? "
                              "AND Numero LIKE '%-2'",
                              {ecart, saisie});
        });
        transaction.Commit();
        ecart = -ecart;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

// The GROUP BY of the balance, by account, internal account and analytic code, under the same
// where-clause.
void BM_PlainGroupBy(benchmark::State& state)
{
    RegisterServerLayer();
    sqlite3* db = nullptr;
    Check(sqlite3_open(Chemin().c_str(), &db), db);
    // the sector bound, as the server binds it
    const std::string where = "(" + accounting::GetEcritureWhere(Demande(), {}) + ") AND (Secteur IN (?))";
    std::int64_t somme = 0;
    for (auto _ : state) {
        for (const char* colonne :
             {"Compte", "CompteInterne", "CodeAnalytique1", "CodeAnalytique2", "CodeAnalytique3"}) {
            sqlite3_stmt* statement = nullptr;
            const std::string sql =
                std::string("SELECT ") + colonne +
                ", SUM(CAST(ROUND(MontantDebit * 10000) AS INTEGER)), "
                "SUM(CAST(ROUND(MontantCredit * 10000) AS INTEGER)) FROM Ecriture WHERE " +
                where + " AND (" + colonne + " <> '') GROUP BY " + colonne;
            Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), db);
            if (sqlite3_bind_parameter_count(statement) != 1) {
                throw std::runtime_error("the sector is the one parameter of " + sql);
            }
            Check(sqlite3_bind_int64(statement, 1, 1), db);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                somme += sqlite3_column_int64(statement, 1) + sqlite3_column_int64(statement, 2);
            }
            sqlite3_finalize(statement);
        }
    }
    benchmark::DoNotOptimize(somme);
    state.SetItemsProcessed(state.iterations() * kLignes);
    sqlite3_close(db);
}

BENCHMARK(BM_BalanceExercice)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainGroupBy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SoldesSaisie)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
} // namespace ardela::server
