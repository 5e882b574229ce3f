#pragma once

#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_utilisateur_base.h"

#include <string>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::data::testing {

// A user of a member base holding every right on `secteur`, or none at all with `aucunDroit`;
// its ID is `id` when given. A row of that logon is replaced.
TSQLUtilisateurBase AjouteUtilisateurBase(TSQLRest& base, const std::string& logon, const std::string& suid,
                                          TID secteur = 1, bool aucunDroit = false, TID id = 0);

} // namespace ardela::data::testing
