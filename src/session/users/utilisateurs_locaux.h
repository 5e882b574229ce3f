#pragma once

// The calls of the local server's services that manage the users of the open base; each raises
// EServiceArDeLa with the server's reason when it refuses.

#include "data/model/sql_droits_secteur.h"

#include <string>

namespace ardela::session {

class IBaseComptable;

// The new user's SUID.
std::string AjouteUtilisateurLocal(IBaseComptable& base, const std::string& logon,
                                   const std::string& password);
void ChangeMotDePasseLocal(IBaseComptable& base, const std::string& logon, const std::string& password);
// The rights of the user `suid` on the sector of `droits`.
void EcritDroitsLocaux(IBaseComptable& base, const std::string& suid, const data::TSQLDroitsSecteur& droits);

} // namespace ardela::session
