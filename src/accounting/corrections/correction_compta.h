#pragma once

// Repairs and derived figures of the accounts, run directly on a base: the previous-year figures
// of the internal chart rebuilt from the opening-balance entry, the signed amount of the ledger
// lines recomputed from their two columns, and the opening-balance queries that the bank
// reconciliation also uses. Each works on the fiscal year it is given and on no other.

#include "data/orm/sql_record.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"

#include <string>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::session {
class TContexteComptableCustom;
}

namespace ardela::accounting {

class ECorrectionCompta : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The opening-balance multi-line entry of the year that is not deleted; 0 when there is none.
data::TID IDMultiligneANouveau(data::TSQLRest& Client, data::TID ExerciceID);
// The amounts of the entry's live lines whose account starts with Prefixe: debit lines (origin 6)
// in Debit, the others in Credit.
void SommeMultiligneParCompte(data::TSQLRest& Client, const std::string& Prefixe, foundation::Money& Debit,
                              foundation::Money& Credit, data::TID MultiligneID);
// The balances in the context of the terminal accounts under Parent in the internal chart of the
// year, children of children included.
foundation::Money SommeSoldesPlanInterne(data::TSQLRest& Client, session::TContexteComptableCustom& Contexte,
                                         const std::string& Parent, data::TID ExerciceID);
// A balance into the internal history of the context: above 0 as a credit, otherwise as a debit.
// An account in neither the history nor the chart of the context's year raises.
void EcritSoldeHistoriqueInterne(data::TSQLRest& Client, session::TContexteComptableCustom& Contexte,
                                 const std::string& Numero, foundation::Money Valeur);
// Rebuilds the previous-year figures of the internal chart of the context's year.
void CorrigeBalanceNMoins1(data::TSQLRest& Client, session::TContexteComptableCustom& Contexte);
// Recomputes the signed amount of the year's ledger lines on the terminal accounts of the year's
// official chart, all of them or none.
void CorrigeSensMontantEcriture(data::TSQLRest& Client, data::TID ExerciceID);

} // namespace ardela::accounting
