#pragma once

// The toolbox's work on the charts of the current fiscal year: the users' copies deleted and
// rebuilt, and a chart replaced by the chart of another year. The bulk work runs on the server,
// in one transaction each; a follow-up runs only after the replacement it follows succeeded.
#include "support/assistance/commande_assistance.h"

#include <cstdint>
#include <string>

namespace ardela::session {
class TBase;
}

namespace ardela::support {

// Deletes and rebuilds the official copies of the year for every user of the base, in its own
// audit bracket, then says so. Always true when it returns.
bool ReconstruitPlansOfficielsUtilisateurs(session::TBase& base);

// The three items that rebuild the users' copies (official, internal, the three analytic).
bool EffacePlanOfficielUser(IEnvironnementAssistance& environnement);
bool EffacePlanInterneUser(IEnvironnementAssistance& environnement);
bool EffacePlanAnaUser(IEnvironnementAssistance& environnement);

// The chart `table` of the current year replaced by that of `source`: true when it was.
// `analytique` chooses the audit text of the analytic charts.
bool RecopiePlan(IEnvironnementAssistance& environnement, std::int64_t source, const std::string& table,
                 bool analytique);

// The items that replace a chart, with their follow-up: the official chart by that of the year
// before (decalage -1) or after (+1), the internal chart and the analytic chart 1, 2 or 3 by
// those of the year before.
void RecopiePlanOfficiel(IEnvironnementAssistance& environnement, int decalage);
void RecopiePlanInterne(IEnvironnementAssistance& environnement);
void RecopiePlanAnalytique(IEnvironnementAssistance& environnement, int numero);

} // namespace ardela::support
