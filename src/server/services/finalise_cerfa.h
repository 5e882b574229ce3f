#pragma once

// The server's side of the tax receipts: `FinaliseCerfaAnnee` makes and fixes every receipt of a
// civil year, `FinaliseCerfaPersonne` the receipt of one person for a period. The donation
// lines are taken again from the entries first; each receipt's number is given in the
// transaction that fixes it.
#include "server/dispatch/service_registry.h"

#include <vector>

namespace ardela::server {

// Parameter AnneeCivile, a civil year that is over. Answers "result": the receipts fixed.
TServiceAnswer FinaliseCerfaAnnee(const TServiceRequest& request, data::TSQLRestLocal& base,
                                  const TServeurContexte& contexte);

// Parameters Numero (the person), DebutPeriode and FinPeriode (French dates, one civil year).
// Answers "result": the receipt's number, 0 when the person has no donation to receipt there.
TServiceAnswer FinaliseCerfaPersonne(const TServiceRequest& request, data::TSQLRestLocal& base,
                                     const TServeurContexte& contexte);
// The sectors a person's receipt acts on: the general one, where every receipt of the base is
// numbered, and the person's own, read from the base. An unknown person raises ERequeteService.
std::vector<data::TID> SecteursDuDonateur(const TServiceRequest& request, data::TSQLRestLocal& base);

// Parameter ID, a live receipt of the base. Fixes it with the next number of its civil year, as it
// stands after the last generation. Answers "result": the number, 0 when it was fixed already.
TServiceAnswer FinaliseCerfaSynthese(const TServiceRequest& request, data::TSQLRestLocal& base,
                                     const TServeurContexte& contexte);
// The sectors fixing that receipt acts on: the general one, where every receipt is numbered, and
// the receipt's own, read from the base. An unknown or cancelled receipt raises ERequeteService.
std::vector<data::TID> SecteursDuRecu(const TServiceRequest& request, data::TSQLRestLocal& base);

} // namespace ardela::server
