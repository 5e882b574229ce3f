#pragma once

// The tools that move whole tables in and out of any base: import of a folder of JSON or CSV
// files into the tables of the same names, export of every table of a model to JSON files,
// copy of every table between two servers; and the two machine-identity helpers that key a
// user's default folders per computer.
//
// Transfer files: one JSON object per line (the ORM's row form, "ID" first, blobs as the mark
// U+FFF0 followed by Base64), lines ended by CR LF, Windows-1252 without byte-order mark; a
// character that Windows-1252 lacks is written as a JSON escape. The file of a table is its
// name plus ".json". CSV files are those of the memory tables, with a header of column names.
//
// Table names always come from the model: a file names a table only by matching one of the
// model's tables, and only the model's own name reaches SQL.

#include "data/orm/sql_record.h"
#include "foundation/errors/error.h"

#include <cstddef>
#include <functional>
#include <string>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class ISignatureService;
class TQDConnection;
class TSQLBatch;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {

// A transfer that cannot be carried out (a file that does not parse, a table outside the model).
class ETableTransfer : public foundation::Error {
public:
    using Error::Error;
};

// The rows after which an import batch commits when nothing else holds the transaction.
inline constexpr std::size_t kLignesParTransactionImport = 65536;

// Imports every ".JSON" and ".Csv" file of the folder (extension case ignored) into the table
// of the connection's model named after the file; other files, and files that name no table,
// are skipped. Each file is imported on its own: emptied first and with its IDs (JSON), and
// a file that fails leaves its table as it was; its failure is shown and the next file goes on.
// `signer` signs the audit-trail messages, needed only when the model has `PisteAudit`.
void ImportTablesDepuisRepertoire(data::TQDConnection& connection, const std::string& folder, bool batched,
                                  foundation::TProgress* progress = nullptr,
                                  data::ISignatureService* signer = nullptr);

// Imports one file into its table, by the reader of its extension. JSON: every line is read
// before the table is touched; `VideTable` empties the table first and resets its ID sequence;
// `ForceID` keeps the file's IDs; rows go into the batch when one is given (the caller sends it
// inside RunAsOneTableChange around this call and the send, so that the emptying and the rows are
// one change), else they are added at once. CSV (never emptied): each line is added at once;
// a line that cannot be added is shown and the next one goes on. Raises ETableTransfer when the
// file does not parse or names no table; the table is then as it was.
void ImportTableFichier(data::TQDConnection& connection, const std::string& file, bool VideTable,
                        bool ForceID, data::TSQLBatch* batch, foundation::TProgress* progress = nullptr,
                        data::ISignatureService* signer = nullptr);

// Runs a change of one whole table of the model so that its failure leaves the table as it was:
// inside the connection's transaction; on the HTTP kind, whose transactions do nothing, the rows
// read before the change are put back (the change's error is raised again).
void RunAsOneTableChange(data::TQDConnection& connection, const std::string& tableName,
                         const std::function<void()>& change);

// Every table of the client's model, in model order, to "<folder>/<table>.json".
void ExportTablesVersJSON(data::TSQLRest& rest, const std::string& folder,
                          foundation::TProgress* progress = nullptr);
// One table of the client's model, with its blobs. A table the server cannot read is shown
// and leaves an empty file named `file` + "ERR".
void ExportTableJSON(data::TSQLRest& rest, const std::string& tableName, const std::string& file);

// Every table of the source's model into the same table of the target, rows with their IDs
// and blobs, one batch per table; a table that fails is shown and the next one goes on.
void CopieTables(data::TSQLRest& source, data::TSQLRest& target, foundation::TProgress* progress = nullptr);

// The computer's name (the host name here); empty when the system refuses it.
std::string NomOrdinateur();
// The machine's identifier, the key of a user's default folders on this computer: on Linux
// the systemd machine identifier (32 hexadecimal digits of /etc/machine-id), which stands for
// the Windows machine SID. There is no `SIDVersTexte` here: security identifiers exist only on
// Windows. Raises ETableTransfer when the file is missing or holds anything else, since the
// text becomes part of a path.
std::string SIDMachine(const std::string& machineIdFile = "/etc/machine-id");

} // namespace ardela::session
