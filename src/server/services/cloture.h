#pragma once

// The closing of a period of a fiscal year by the server (docs/ledger-generation.md, "Closing"):
// what it checks, and the locking of the entries of the period, each step inside the caller's
// transaction so that a closing is done whole or not at all.
#include "data/sql/sql_value.h"
#include "foundation/core/date_time.h"

#include <string>
#include <vector>

namespace ardela::data {
class ISignatureService;
class TSQLExercices;
class TSQLRestLocal;
} // namespace ardela::data

namespace ardela::server {

// Why a closing of the year up to `fin` cannot even start (already closed, a date outside the
// year, a whole year before its end); empty when it may.
std::string RefusCloture(const data::TSQLExercices& annee, foundation::TDateTime fin, bool annuelle,
                         foundation::TDateTime maintenant);

// The closing's own tests over the year up to `fin` (the earlier year closed, each sector's lines
// balanced), written into `LogGeneration` in place of their earlier findings, and the number of
// entries of the period that the generation left in error: nothing closes while either is not 0.
int ConstatsCloture(data::TSQLRestLocal& base, const data::TSQLExercices& annee, foundation::TDateTime fin);

// Closes the entries of the year dated up to `fin`: their status and date of closing, the closing
// numbers of their ledger lines (signed again, the number being signed), then the year's closed
// period, and the year itself when `annuelle`.
void ClosPeriode(data::TSQLRestLocal& base, data::ISignatureService& signataire, data::TSQLExercices& annee,
                 foundation::TDateTime fin, bool annuelle, foundation::TDateTime maintenant);

} // namespace ardela::server
