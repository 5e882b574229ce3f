#pragma once

#include "server/dispatch/service_registry.h"

namespace ardela::server {

// A new base of the local server, made for the server's first user from a base he manages: its
// entry in the directory, in his structure, and its file with its sectors, his row and every
// right for him on sector 1, but no type: the program gives it one at its first opening with the
// base creation dialog. The name of its file is the server's, never the client's.
//   "CreeBaseLocale"   body {"Titre"}, answers {"DBName", "Titre"}
void RegisterBasesLocales(TServiceRegistry& registry);

} // namespace ardela::server
