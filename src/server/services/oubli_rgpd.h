#pragma once

// The server's side of the right to be forgotten: `RGPD_DroitOubli` forgets a person, or a family
// and each of its persons, in one transaction of the base, in the name of the session's user.
#include "foundation/core/date_time.h"
#include "server/dispatch/service_registry.h"

#include <vector>

namespace ardela::server {

// The fiscal year of that day, which the trail's events of a service are filed under; 0 outside any.
data::TID ExerciceDuJour(data::TSQLRestLocal& base, foundation::TDateTime maintenant);

// Parameters Table ("Personne" or "Famille") and ID. Answers "result": true when the subject was
// forgotten, false when it already was; 400 for an unknown subject or a person whose draft
// entries still need the identity for a tax receipt.
TServiceAnswer RGPD_DroitOubli(const TServiceRequest& request, data::TSQLRestLocal& base,
                               const TServeurContexte& contexte);
// The sectors that forgetting changes, read from the base: the subject's and, for a family,
// each of its persons'. An unknown subject raises ERequeteService.
std::vector<data::TID> SecteursDuSujet(const TServiceRequest& request, data::TSQLRestLocal& base);

} // namespace ardela::server
