#pragma once

// The server's side of the ledger: the lines written from saved entries (docs/ledger-generation.md).
#include "server/services/service_registry.h"

namespace ardela::server {

// `GenereEcritures`: rewrites the ledger lines of the entries whose IDs are given, in one
// transaction, writing the generation findings of the entries that cannot get their lines.
TServiceAnswer GenereEcritures(const TServiceRequest& request, data::TSQLRestLocal& base,
                               const TServeurContexte& contexte);

// The identifiers of the parameter `IDs`: a JSON array of whole numbers, refused otherwise.
std::vector<data::TID> IdentifiantsDe(const TServiceRequest& request);

} // namespace ardela::server
