#pragma once

// The services of the maker's support team: the statements typed in the SQL console, the quick
// integrity check of the database audit, and the bulk work on the charts of the toolbox. Each is
// served only to a session whose logon the maker's staff list names as a support member, asked
// by the server itself; a refused call is written to the base's audit trail and changes nothing.
#include "server/dispatch/service_registry.h"

#include <functional>
#include <string>

namespace ardela::server {

// Whether the logon is, now, a member of the support team. Process-wide; the default asks the
// maker's staff list (`TSQLProprietaire::_IsMembreAssistance`); none puts the default back.
using TTestMembreAssistanceServeur = std::function<bool(const std::string& logon)>;
void SetTestMembreAssistanceServeur(TTestMembreAssistanceServeur test);

// The console: parameters SQL (the text as typed), Description, Cible (0 the base, 1 the
// reference base of the server). The statements run one after the other on their own
// connection, none attaching another file; the first that fails stops the run, those before it
// stay. Every run, on either base, is written to this base's audit trail with its outcome.
// Answers "result": {"Executees": count run, "Erreur": the failure's text, empty on success}.
TServiceAnswer ExecuteSQLAssistance(const TServiceRequest& request, data::TSQLRestLocal& base,
                                    const TServeurContexte& contexte);
// "PRAGMA quick_check" of the base: "result" is the list of the lines it gave.
TServiceAnswer QuickCheckAssistance(const TServiceRequest& request, data::TSQLRestLocal& base,
                                    const TServeurContexte& contexte);
// Parameters Table (a chart of the fiscal years), Source and Exercice: the chart of Exercice
// replaced by copies of the rows of Source, new IDs given, in one transaction. Both years must
// be in the base (400 otherwise) and Exercice open. Answers "result": the count of rows copied.
TServiceAnswer RecopiePlanAssistance(const TServiceRequest& request, data::TSQLRestLocal& base,
                                     const TServeurContexte& contexte);
// Parameters Plans ("Officiel", "Interne" or "Analytiques") and Exercice: every user's copies of
// those charts of that open year deleted in one transaction; the official copies are rebuilt
// there for every user of the base. Answers "result": the count of rows deleted.
TServiceAnswer EffacePlansUtilisateursAssistance(const TServiceRequest& request, data::TSQLRestLocal& base,
                                                 const TServeurContexte& contexte);

void RegisterAssistance(TServiceRegistry& registry);

} // namespace ardela::server
