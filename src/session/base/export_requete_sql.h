#pragma once

// The export of the rows of a query file chosen by the user into a CSV file, with the tracking
// of the personal data it carries out.

namespace ardela::session {

class IBaseComptable;

// Asks the query file, runs it inside a transaction that is always rolled back, asks the CSV
// file and the purpose, records the export in the audit trail and writes the file. A query
// that fails is said to the user ("Requette incorrecte : ") and writes nothing.
void ActionExportSQLExecute(IBaseComptable& Base);

} // namespace ardela::session
