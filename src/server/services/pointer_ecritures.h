#pragma once

#include "server/dispatch/service_registry.h"

namespace ardela::server {

// `PointerEcritures`: the statement, value date and pointing that the change flags name, on the
// given ledger lines, the other lines of their entries and those entries.
TServiceAnswer PointerEcritures(const TServiceRequest& request, data::TSQLRestLocal& base,
                                const TServeurContexte& contexte);

// The sectors of the ledger lines that a pointing names (an unknown line refused): the rights of
// the session are checked on them.
std::vector<data::TID> SecteursDesLignes(const TServiceRequest& request, data::TSQLRestLocal& base);

} // namespace ardela::server
