#pragma once

// What the official chart editor writes when one account is validated: the account's settings,
// the default flag taken from the accounts of its root and from the former default of its kind,
// and its budget of the working year and sector.

#include "data/model/records_accounting.h"
#include "foundation/core/money.h"

#include <optional>
#include <string>

namespace ardela::session {
class TContexteComptableCustom;
}

namespace ardela::accounting {

struct TEditionCompteOfficiel {
    data::TSQLPlanComptableOfficiel Compte; // the row as edited, with its ID
    bool DevientDefaut = false;             // the default flag was set by this edit
    std::string Racine;                     // the official root of the account
    std::string AncienDefaut;               // the former default of the kind, which loses its flag
    std::optional<foundation::Money> Budget;
};

// One transaction where the store carries them; the batch of the chart rows is sent whole or not.
void EnregistreCompteOfficiel(data::TSQLRest& Rest, session::TContexteComptableCustom& Contexte,
                              const TEditionCompteOfficiel& Edition);

} // namespace ardela::accounting
