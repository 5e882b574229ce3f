#pragma once

// The saves of the loans window: a loan, numbered by its row ID when it is new, and a repayment
// line typed by hand, after which the capital owed is rewritten on every line of the loan.

#include "data/model/records_immobilisations.h"

namespace ardela::data {
class TSQLRest;
}

namespace ardela::accounting {

// Raises EEmprunt with the message of the first required value missing; nothing is written then.
void EnregistreEmprunt(data::TSQLRest& Rest, data::TSQLEmprunt& Emprunt);
// A line that carries an entry is refused with EEmprunt: it can no longer be changed on its own.
void EnregistreLigneEmprunt(data::TSQLRest& Rest, const data::TSQLEmprunt& Emprunt,
                            data::TSQLLigneEmprunt& Ligne);

} // namespace ardela::accounting
