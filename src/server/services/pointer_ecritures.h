#pragma once

#include "server/services/service_registry.h"

namespace ardela::server {

// `PointerEcritures`: the statement, value date and pointing that the change flags name, on the
// given ledger lines, the other lines of their entries and those entries.
TServiceAnswer PointerEcritures(const TServiceRequest& request, data::TSQLRestLocal& base,
                                const TServeurContexte& contexte);

} // namespace ardela::server
