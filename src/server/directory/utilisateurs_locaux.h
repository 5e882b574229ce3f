#pragma once

#include "server/dispatch/service_registry.h"

namespace ardela::server {

// The users of a base of the local server, which no web portal manages there, each service
// for a user of the base who holds the right to manage its users: a new user (its directory
// row in the server's one group, the verifier of its password, its row in the base, no right
// until given), a new password for a user of the base, the rights of a user on a sector. The
// passwords come in the body, never in the parameters, and are kept only as verifiers.
//   "AjouteUtilisateurLocal"         body {"Logon", "Password"}
//   "MotDePasseUtilisateurLocal"     body {"Logon", "Password"}
//   "DroitsUtilisateurLocal"         body {"SUID", "Secteur", "Fichier", "Compta", "Admin",
//                                          "Specifique"} (the sets as bit masks)
void RegisterUtilisateursLocaux(TServiceRegistry& registry);

} // namespace ardela::server
