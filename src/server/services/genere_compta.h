#pragma once

// The server's side of the stored generation requests (`TSQLParametreGeneration`): the handler
// of `GenereCompta`, which accepts a request and runs it on a worker of its own, and the balance
// of a fiscal year that the run writes into the user's chart copies.
#include "data/sql/sql_value.h"
#include "foundation/core/money.h"
#include "server/services/service_registry.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ardela::data {
class SqliteDatabase;
class TSQLParametreGeneration;
} // namespace ardela::data

namespace ardela::server {

// `GenereCompta`: marks the request `sgEnCours` and runs it on a worker over a connection of its
// own, so that the client reads its progress meanwhile: the ledger lines of the period's entries
// again, then the balances of the user's copies of the year and of the year before. Answers at
// once: "result" empty (1 in the form with `ForceALL`); 409 while the same request runs.
TServiceAnswer GenereCompta(const TServiceRequest& request, data::TSQLRestLocal& base,
                            const TServeurContexte& contexte);

// The sectors of the stored request that `GenereCompta` names (its list and its sector), the row
// read from the base: the rights of the session are checked on them.
std::vector<data::TID> SecteursDeLaDemande(const TServiceRequest& request, data::TSQLRestLocal& base);

// Runs the request on the caller's thread to its end: `sgValide`, or `sgErreur` (a refused
// request) or `sgException` (a failure of the work) with its message, never a success.
void ExecuteGeneration(data::TSQLRestLocal& base, const TServeurContexte& contexte, data::TID id);

// Ends in error (`sgException`, with its message) every request of the base left running by a
// worker that died with its process, so that its client is told: called when a server first
// serves a base and before each new request.
void TermineGenerationsInterrompues(data::TSQLRestLocal& base, const TServeurContexte& contexte);

// Waits until the workers that this process started have ended.
void AttendGenerationsEnCours();

// Called by the workers after each progress they have committed (request ID, progression);
// tests hold a worker there. Empty: nothing is called.
void SetObservateurGenereCompta(std::function<void(data::TID, int)> observateur);

struct TotauxCompte {
    foundation::Money Debit;
    foundation::Money Credit;
};

// The debit and credit totals of the ledger lines selected by the where-clause (values bound in
// order), grouped by the column that holds the account ("Compte", "CompteInterne",
// "CodeAnalytique1" to "3"); summed in
// ten-thousandths, never as doubles.
std::map<std::string, TotauxCompte> TotauxParCompte(data::SqliteDatabase& db, const std::string& colonne,
                                                    const std::string& where,
                                                    const std::vector<data::SqlValue>& values);

// Runs `remplace`, which rewrites the ledger lines of the entries `sources` (their IDs in
// `NumeroSaisie`), and moves by the difference it made the balances that a rebuild would write
// from those lines: in every user's copy of the charts of their years (the lines its last
// request sums; a copy no request wrote yet sums its sector's whole year, all sectors for the
// general one) and in the sectors' histories that a whole-year request wrote. Only the rows of
// the moved accounts and of the accounts above them are written, in the caller's transaction.
void SuitSoldes(data::TSQLRestLocal& base, const std::set<data::TID>& sources,
                const std::function<void()>& remplace);

// The balances of the request's period in one user's copies of the official, internal and three
// analytic charts of its year and of that sector: the totals of the lines selected by the request's
// where-clause and its sectors, rolled up the `ComptePere` tree; for a whole year and with `historique`, into
// that sector's history of both charts too. Each table is written in one transaction.
void EcritBalances(data::TSQLRestLocal& base, const data::TSQLParametreGeneration& param,
                   data::TID utilisateur, data::TID secteur, const std::vector<data::TID>& secteurs,
                   bool historique);

} // namespace ardela::server
