// The tax receipts of 10 000 donors, one signed donation each: their donation lines and
// receipts generated and every receipt fixed (numbered, locked, its entry and ledger line
// re-signed, the donor's retention date, the audit trail), against a plain libsqlite3 loop
// writing the same rows: the lines and receipts inserted, the entries, ledger lines and donors
// updated. Each run starts from a copy of the same base.

#include "bench_folder.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_batch.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "members/dons/generation_cerfa.h"
#include "server/registration.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

namespace ardela::members {
namespace {

using data::TID;
using foundation::Money;

constexpr int kDonateurs = 10000;
constexpr int kAnnee = 2024;
// Modele signs the entries with this key and BM_GenereEtFixeCerfas builds its own service from it,
// so the generation works with the key that signed the base.
constexpr const char* kCle = "clé du banc";
const foundation::TDateTime kPremierJour = foundation::EncodeDate(kAnnee, 1, 1);

// Spreads the donors over the year: donor 0 gives on 1 January, donor 364 on 30 December and donor
// 365 on 1 January again. 2024 has 366 days, so 31 December gets no donation.
foundation::TDateTime DateDe(int i)
{
    return kPremierJour + static_cast<double>(i % 365);
}

// A different amount for each donor, from 10.00 for donor 0 to 109.99 for donor 9999. The plain
// loop calls this and DateDe again, so both benchmarks write the same figures.
Money MontantDe(int i)
{
    return Money::FromCents(1000 + i);
}

// The base of the donors, made once per process; each run works on a copy of it.
const std::string& Modele()
{
    // The static's initialiser runs on the first call and later calls reuse the path. Both
    // benchmarks get here through Copie with the timer paused, so the building is not measured.
    static const std::string chemin = [] {
        // The benchmarks do not register the server layer themselves: they depend on Copie having
        // come through here before they open a store.
        server::RegisterServerLayer();
        const std::string path = bench::ProcessFolder().File("donateurs.s3db");
        data::TSQLRestLocal base(path, data::CreateModelArdela("bench"));
        base.CreateMissingTables();
        data::TSQLExercices exercice;
        exercice.InitDefaut(kPremierJour, foundation::EncodeDate(kAnnee, 12, 31));
        base.Add(exercice, true, true);
        for (const char* numero : {"754000", "512000"}) {
            data::TSQLPlanComptableOfficiel compte;
            compte.Numero = numero;
            compte.Exercice.value = kAnnee;
            compte.CompteTerminal = true;
            // The std::string makes this a comparison of text; two const char* would compare
            // addresses. 754000, the account the donations credit, gets the flag, and 512000,
            // their means of payment, does not.
            compte.Cerfa = std::string(numero) == "754000";
            base.Add(compte);
        }
        data::THmacSignatureService signataire(kCle);
        data::TSQLBatch personnes(base, data::TSQLPersonne::StaticClass());
        for (int i = 0; i < kDonateurs; ++i) {
            data::TSQLPersonne personne;
            personne.Nom = "Donateur " + std::to_string(i);
            personne.Prenom = "Jean";
            personne.Ville = "Lyon";
            personne.Secteur.value = 1;
            personnes.Add(personne);
        }
        // ids[i] is the key of donor i and links the entry to its donor below. The plain loop does
        // not look it up and counts on donor i having ID i + 1, as in a table filled from empty.
        const auto ids = base.BatchSend(personnes);
        // the entries chained by their signatures, then their ledger lines
        data::TSQLBatch saisies(base, data::TSQLSaisie::StaticClass());
        std::string precedente;
        for (int i = 0; i < kDonateurs; ++i) {
            data::TSQLSaisie saisie;
            // Set by hand and sent with the record, because the ledger line's NumeroSaisie and the
            // plain loop's WHERE clauses both find the entry of donor i as i + 1.
            saisie.ID = i + 1;
            saisie.Origine = foundation::TTypeOperation::C_OPERATION_RECETTE;
            saisie.CodeArticle = "754000";
            saisie.ModePaiement = "512000";
            saisie.Montant = MontantDe(i);
            saisie.Libelle = "Don";
            saisie.DateOperation = DateDe(i);
            saisie.Exercice.value = kAnnee;
            saisie.Secteur.value = 1;
            saisie.Adherent.value = ids[static_cast<std::size_t>(i)];
            saisie.FormeDon = foundation::TFormeDon::fdDeclDon;
            saisie.NatureDon = foundation::TNatureDon::ndCheque;
            // Signed once the fields are filled, and in index order, because each call takes the
            // signature of the entry before: entry 3 is signed with the Signature of entry 2.
            saisie.Signe(signataire, precedente);
            precedente = saisie.Signature;
            saisies.Add(saisie, true, true);
        }
        base.BatchSend(saisies);
        data::TSQLBatch lignes(base, data::TSQLEcriture::StaticClass());
        for (int i = 0; i < kDonateurs; ++i) {
            data::TSQLEcriture ligne;
            ligne.NumeroSaisie = i + 1;
            // Entry 42 gets the single line "42-1", its credit on 754000; no line is written for
            // 512000. An update by NumeroSaisie therefore touches one ledger line per donor.
            ligne.Numero = std::to_string(i + 1) + "-1";
            ligne.Compte = "754000";
            ligne.Exercice.value = kAnnee;
            ligne.MontantCredit = MontantDe(i);
            ligne.DateOperation = DateDe(i);
            lignes.Add(ligne);
        }
        base.BatchSend(lignes);
        // The local store is destroyed as the lambda returns, so the file is closed before Copie
        // duplicates it.
        return path;
    }();
    return chemin;
}

// Replaces a copy left by an earlier iteration and throws if the copy fails. Each benchmark passes
// its own file name, so one does not overwrite the other's base.
std::string Copie(const char* nom)
{
    const std::string path = bench::ProcessFolder().File(nom);
    std::filesystem::copy_file(Modele(), path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

void BM_GenereEtFixeCerfas(benchmark::State& state)
{
    data::THmacSignatureService signataire(kCle);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Copie("cerfas.s3db");
        {
            // Lives in an inner block so that the store is closed before its file is removed.
            // Opening and closing it both fall while the timer is paused.
            data::TSQLRestLocal base(path, data::CreateModelArdela("bench"));
            state.ResumeTiming();
            TGenerationCerfa generation(base, signataire, kAnnee);
            generation.GenererCERFA();
            // Fixes the receipts that GenererCERFA has just made, so it must come second and for
            // the same year. One donation per donor means one receipt per donor, hence the check
            // against kDonateurs.
            const int fixes = TGenerationCerfa::FinaliseCerfas(base, signataire, kAnnee);
            state.PauseTiming();
            if (fixes != kDonateurs) {
                state.SkipWithError("des reçus n'ont pas été fixés");
            }
        }
        std::filesystem::remove(path);
        // The iteration has to end with the timer running, because the next one starts by pausing
        // it.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDonateurs);
}

// Accepts the success codes of all the calls used here: SQLITE_OK from exec, prepare and bind,
// SQLITE_DONE or SQLITE_ROW from step. The exception copies the message, which a later call on the
// connection would replace.
void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call. Several callers pass a temporary
// string that is gone before the statement is stepped.
void Texte(sqlite3_stmt* statement, int index, const std::string& text)
{
    Check(sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT),
          sqlite3_db_handle(statement));
}

// The caller owns the statement and must finalize it. A table or column missing from the copied
// base throws here, before any row is written.
sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db);
    return statement;
}

// One step completes an INSERT or UPDATE. The reset readies the statement for the next donor but
// keeps its bindings, so every parameter has to be bound again for each row.
void Execute(sqlite3_stmt* statement)
{
    Check(sqlite3_step(statement), sqlite3_db_handle(statement));
    sqlite3_reset(statement);
}

// The same rows written in one transaction with prepared statements, no reading, no signing.
void BM_PlainEcritCerfas(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = Copie("plain.s3db");
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        state.ResumeTiming();
        // Without this transaction each of the 50,000 statements would commit by itself, and the
        // loop would mostly measure commits.
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        // Fixe and Secteur are literals, so parameter numbers fall behind column positions:
        // Libelle is the eighth column but parameter 7, and NumeroLigneSaisie the eleventh but
        // parameter 10.
        sqlite3_stmt* don = Prepare(db, "INSERT INTO HistoriqueDon (IDSynthese,Adherent,Compte,DateOperation,"
                                        "Exercice,ExerciceCivil,Fixe,Libelle,Montant,NumCerfa,"
                                        "NumeroLigneSaisie,Secteur) VALUES (?,?,?,?,?,?,1,?,?,?,?,1)");
        sqlite3_stmt* recu =
            Prepare(db, "INSERT INTO HistoriqueDonSynthese (Personne,Intitule,Ville,DebutPeriode,"
                        "FinPeriode,Exercice,ExerciceCivil,Fixe,NumCerfa,MontantTotal,"
                        "NbTotal,Secteur) VALUES (?,?,?,?,?,?,?,1,?,?,1,1)");
        // This update and the next two share one parameter layout, a value, then the signature,
        // then the key, which lets a single loop run all three.
        sqlite3_stmt* saisie = Prepare(db, "UPDATE Saisie SET NumCerfa=?, Status=2, Signature=? WHERE ID=?");
        sqlite3_stmt* ligne =
            Prepare(db, "UPDATE Ecriture SET NumCerfa=?, Status=2, Signature=? WHERE NumeroSaisie=?");
        sqlite3_stmt* personne =
            Prepare(db, "UPDATE Personne SET DateFinConservation=?, Signature=? WHERE ID=?");
        const std::string fin = foundation::DateToISO8601(foundation::EncodeDate(kAnnee, 12, 31));
        for (int i = 0; i < kDonateurs; ++i) {
            const std::string date = foundation::DateToISO8601(DateDe(i));
            const double montant = MontantDe(i).ToDouble();
            Check(sqlite3_bind_int64(recu, 1, i + 1), db);
            Texte(recu, 2, "Donateur " + std::to_string(i) + " Jean");
            Texte(recu, 3, "Lyon");
            Texte(recu, 4, date);
            Texte(recu, 5, fin);
            Check(sqlite3_bind_int64(recu, 6, kAnnee), db);
            Check(sqlite3_bind_int64(recu, 7, kAnnee), db);
            Check(sqlite3_bind_int64(recu, 8, i + 1), db);
            Check(sqlite3_bind_double(recu, 9, montant), db);
            Execute(recu);
            // Ties the donation line to its receipt, which is why the receipt is inserted first.
            // The rowid must be read before the next INSERT on this connection changes it.
            Check(sqlite3_bind_int64(don, 1, sqlite3_last_insert_rowid(db)), db);
            Check(sqlite3_bind_int64(don, 2, i + 1), db);
            Texte(don, 3, "754000");
            Texte(don, 4, date);
            Check(sqlite3_bind_int64(don, 5, kAnnee), db);
            Check(sqlite3_bind_int64(don, 6, kAnnee), db);
            Texte(don, 7, "Don");
            Check(sqlite3_bind_double(don, 8, montant), db);
            Check(sqlite3_bind_int64(don, 9, i + 1), db);
            Check(sqlite3_bind_int64(don, 10, i + 1), db);
            Execute(don);
            for (sqlite3_stmt* maj : {saisie, ligne, personne}) {
                // Parameter 1 is the end-of-year date for the donor, but the receipt number for
                // the entry and its ledger line.
                if (maj == personne) {
                    Texte(maj, 1, fin);
                } else {
                    Check(sqlite3_bind_int64(maj, 1, i + 1), db);
                }
                Texte(maj, 2, "signature");
                Check(sqlite3_bind_int64(maj, 3, i + 1), db);
                Execute(maj);
            }
        }
        // sqlite3_close refuses a connection that still has unfinalized statements.
        for (sqlite3_stmt* statement : {don, recu, saisie, ligne, personne}) {
            sqlite3_finalize(statement);
        }
        // Committed before the timer is paused, so the cost of writing the transaction out is part
        // of the result.
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        state.PauseTiming();
        sqlite3_close(db);
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    // Counts donors and not rows, as in the other benchmark: one item here is two inserts and
    // three updates.
    state.SetItemsProcessed(state.iterations() * kDonateurs);
}

BENCHMARK(BM_GenereEtFixeCerfas)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainEcritCerfas)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace ardela::members
