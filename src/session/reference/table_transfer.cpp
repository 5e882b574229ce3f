/*
 * Moves whole tables between a base and JSON or CSV files, or straight from one base to another.
 * An import finds its table in the model by the file's name, reads the file completely, then
 * writes the rows inside a change meant to leave the table as it was if it fails. Where the
 * connection's transactions do nothing, the rows read beforehand are put back instead. When a
 * folder or a whole model is handled, a table that cannot be read or imported is reported to the
 * user and the next one follows.
 */
#include "session/reference/table_transfer.h"

#include "data/audit/piste_audit.h"
#include "data/connection/import_csv_sql.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/sql_table_with_perso.h"
#include "data/orm/outside_json.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_column.h"
#include "data/orm/sql_model.h"
#include "data/orm/sql_rest.h"
#include "data/stores/rest_wire.h"
#include "foundation/core/date_time.h"
#include "foundation/files/file_util.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/common_ardela.h"
#include "foundation/text/base64.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"
#include "foundation/work/progress.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace ardela::session {

using data::TID;
using data::TQDConnection;
using data::TSQLRecord;
using data::TSQLRecordProperties;
using data::TSQLRest;
using foundation::Interaction;
using nlohmann::ordered_json;

namespace {

constexpr std::string_view kBlobMark = "\xEF\xBF\xB0"; // U+FFF0
constexpr const char* kCR = "\r";

// A connection that is not open has a null client; this turns it into a readable error before
// anything is dereferenced.
TSQLRest& RestOf(const TQDConnection& connection)
{
    if (connection.RestClient() == nullptr) {
        throw ETableTransfer("La connexion n'est pas ouverte");
    }
    return *connection.RestClient();
}

// The model's table of that name (case ignored); none when the model lacks it.
const TSQLRecordProperties* ModelTable(const data::TSQLModel& model, const std::string& name)
{
    const int index = model.GetTableIndex(name);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return index < 0 ? nullptr : &model.Props(static_cast<std::size_t>(index));
}

// For callers that cannot go on without the table; the folder import uses ModelTable instead,
// because it passes over files that match no table.
const TSQLRecordProperties& RequireModelTable(const data::TSQLModel& model, const std::string& name)
{
    const auto* props = ModelTable(model, name);
    if (props == nullptr) {
        throw ETableTransfer("La table \"" + name + "\" n'existe pas dans le modèle");
    }
    return *props;
}

std::string FileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    // The file type is tested as well as the stream, since some platforms let a directory be
    // opened as one. Binary mode keeps the bytes as they are for the later decoding.
    if (!std::filesystem::is_regular_file(file) || !in) {
        throw ETableTransfer(file + " introuvable dans TBase.ImportJsonTable");
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The dot is part of the result: "Client.JSON" gives ".json", and a name without extension gives
// an empty text.
std::string LowerExtension(const std::string& file)
{
    return foundation::Minuscule(std::filesystem::path(file).extension().string());
}

// One line of a transfer file: UTF-8 JSON text turned into Windows-1252, each character that
// Windows-1252 lacks written as a JSON escape (they occur only inside strings), so nothing is lost.
std::string AnsiJsonLine(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size() + 2);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // ASCII, which includes all of JSON's own syntax, goes through unchanged.
        if (lead < 0x80) {
            out += utf8[i++];
            continue;
        }
        // The lead byte gives the length of the character: E2, which starts the euro sign, gives
        // 3. The text must be valid UTF-8 for the steps to stay aligned.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::string_view character = std::string_view(utf8).substr(i, length);
        i += length;
        const std::string ansi = foundation::Utf8ToWindows1252(character);
        // "?" is how the codec answers for a character it cannot convert. A real question mark is
        // ASCII and was handled above, so the two cannot be confused. "é", bytes C3 A9, becomes
        // the single byte E9.
        if (ansi != "?") {
            out += ansi;
            continue;
        }
        const std::u16string units = foundation::Utf8ToUtf16(character);
        for (const char16_t unit : units) {
            // Backslash, "u", four digits and the final zero take seven of the eight characters.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out + "\r\n";
}

// The row's ID and columns, as the export writes them.
std::string RowLine(const TSQLRecord& record, const TSQLRecordProperties& props)
{
    // The dump has no indentation, so a row stays on one line, as ReadJsonRows expects.
    return AnsiJsonLine(data::RestWire::Row(record, props, props.ColumnPositions({}, true)).dump());
}

// Sets the record from one JSON object of a transfer file; members that name no column are
// ignored, as the ORM does. A blob is marked Base64 or X'hex'.
void FillRow(const ordered_json& row, const TSQLRecordProperties& props, TSQLRecord& record)
{
    if (!row.is_object()) {
        throw ETableTransfer("objet JSON attendu");
    }
    for (const auto& [name, member] : row.items()) {
        // The ID is set on the record directly, before columns are looked up. It must be a JSON
        // integer: 12 is accepted, "12" in quotes is not.
        if (foundation::SameText(name, "ID")) {
            if (!member.is_number_integer()) {
                throw ETableTransfer("ID attendu comme nombre entier");
            }
            record.ID = member.get<TID>();
            continue;
        }
        const auto* column = props.Find(name);
        if (column == nullptr) {
            continue;
        }
        // Just strings are read as blob text; another value, such as null, takes the general path
        // below. An empty string gives an empty blob and is kept away from the hex reader.
        if (column->IsBlob() && member.is_string()) {
            const auto& text = member.get_ref<const std::string&>();
            const foundation::Bytes bytes =
                text.starts_with(kBlobMark)
                    ? data::ToBytes(foundation::Base64Decode(text.substr(kBlobMark.size())))
                : text.empty() ? foundation::Bytes()
                               : data::BlobFromHexLiteral(text);
            column->Property().SetValue(record, foundation::Value(bytes));
            continue;
        }
        column->FromSql(record, data::RestWire::ToSqlValue(member));
    }
}

// Every line of a JSON transfer file as a row of the table, read before anything is written.
std::vector<std::unique_ptr<TSQLRecord>> ReadJsonRows(const std::string& file,
                                                      const TSQLRecordProperties& props)
{
    // The whole file is decoded to UTF-8 in memory before it is cut into lines.
    const std::string text = foundation::DecodeTextFileBytes(FileBytes(file));
    std::vector<std::unique_ptr<TSQLRecord>> rows;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a newline makes find return npos, and min brings it back to the
        // size. With "a\nb" the lines end at 1 and 3, and start then passes the size, which ends
        // the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = std::string_view(text).substr(start, end - start);
        start = end + 1;
        // Counted before blank lines are skipped, so that messages give the line as an editor
        // shows it.
        ++lineNumber;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            continue;
        }
        // A fresh record for each line: a column missing from the line keeps its default and not
        // the value of the row before.
        auto record = TSQLRecord::CreateOf(props.Table());
        try {
            const ordered_json row = data::ParseOutsideOrderedJson(line);
            if (row.is_discarded()) {
                throw ETableTransfer("JSON illisible");
            }
            FillRow(row, props, *record);
        } catch (const foundation::Error& e) {
            // Adds the place to the reason. One bad line ends the reading, and no row of the file
            // is returned.
            throw ETableTransfer("Ligne " + std::to_string(lineNumber) + " du fichier " + file + " : " +
                                 e.what());
        }
        rows.push_back(std::move(record));
    }
    return rows;
}

// Writes a system message of the audit trail when the connection's model keeps one.
void AuditMessage(TQDConnection& connection, data::ISignatureService* signer, const std::string& text)
{
    // A model without an audit table needs no message, and the signer may then be null.
    if (connection.Model->GetTableIndex("PisteAudit") < 0) {
        return;
    }
    // Where a trail exists, a missing signer stops the operation rather than let a change go
    // unrecorded.
    if (signer == nullptr) {
        throw ETableTransfer("Aucune signature pour la piste d'audit : " + text);
    }
    data::PisteAuditPostMessageSystem(RestOf(connection), *signer, text,
                                      foundation::YearOf(foundation::Now()));
}

// Empties the table and restarts its IDs; only the model's own name reaches SQL.
void VideTableModele(TQDConnection& connection, const TSQLRecordProperties& props,
                     data::ISignatureService* signer)
{
    const std::string& table = props.SQLTableName();
    // Posted before the deletion, so a missing signer raises while the rows are still there.
    AuditMessage(connection, signer, "Effacement de la table \"" + table + "\"");
    connection.ExecSQL("DELETE FROM " + table, {});
    // The table is looked for first because SQLite creates it with the first AUTOINCREMENT table,
    // and an UPDATE on a missing table fails.
    const auto names = RestOf(connection).TableNames();
    // Only tables declared AUTOINCREMENT keep a sequence; the ORM's reuse the highest ID anyway.
    if (std::any_of(names.begin(), names.end(),
                    [](const std::string& name) { return foundation::SameText(name, "sqlite_sequence"); })) {
        connection.ExecSQL("UPDATE sqlite_sequence SET seq=0 WHERE name=:name", {foundation::Value(table)});
    }
}

// Every row of the table with its blobs.
std::vector<std::unique_ptr<TSQLRecord>> ReadAllRows(TSQLRest& rest, const TSQLRecordProperties& props)
{
    // The list is completed by a blob read for each row, and the whole table stays in memory,
    // which counts for large tables.
    auto rows = rest.RetrieveList(props.Table(), {}, {});
    for (auto& row : rows) {
        rest.RetrieveBlobFields(*row);
    }
    return rows;
}

// Puts the kept rows back in place of whatever the failed change left, as one batch.
void RestoreRows(TQDConnection& connection, const TSQLRecordProperties& props,
                 const std::vector<std::unique_ptr<TSQLRecord>>& rows)
{
    auto& rest = RestOf(connection);
    // Old and half-imported rows both go first, so that the kept rows find their IDs free.
    connection.ExecSQL("DELETE FROM " + props.SQLTableName(), {});
    data::TSQLBatch batch(rest, props.Table());
    for (const auto& row : rows) {
        // The last argument keeps the row's own ID, so that references to it from other tables
        // still hold.
        batch.Add(*row, true, true);
    }
    rest.BatchSend(batch);
}

// Runs a change of one whole table so that its failure leaves the table as it was: inside the
// connection's transaction; on the HTTP kind, whose transactions do nothing, the rows read
// before the change are put back.
void RunAsOneTableChange(TQDConnection& connection, const TSQLRecordProperties& props,
                         const std::function<void()>& change)
{
    data::ConnectionTransaction transaction(connection);
    // Here the transaction is enough: an exception from the change skips the commit.
    if (connection.QDProtocol() != data::TProtocol::SynopseHTTP) {
        change();
        transaction.Commit();
        return;
    }
    // Has to be read before the change runs, since it is the sole copy of the rows if the change
    // fails. It costs a full read of the table even when all goes well.
    const auto kept = ReadAllRows(RestOf(connection), props);
    try {
        change();
    } catch (const foundation::Error& e) {
        try {
            RestoreRows(connection, props, kept);
        } catch (const foundation::Error& restore) {
            // Both reasons are given, the first failure and then that of the restoring, because
            // the table is now in neither its old nor its new state.
            throw ETableTransfer(std::string(e.what()) + kCR + "La table " + props.SQLTableName() +
                                 " n'a pas pu être remise en état : " + restore.what());
        }
        // With the rows back in place the first error goes on, so callers see the same failure as
        // on the other kinds of connection.
        throw;
    }
    transaction.Commit();
}

void ImportJson(TQDConnection& connection, const std::string& file, const TSQLRecordProperties& props,
                bool VideTable, bool ForceID, data::TSQLBatch* batch, foundation::TProgress* progress,
                data::ISignatureService* signer)
{
    // Parsed before the change starts: an unreadable line leaves the table untouched, even when it
    // was to be emptied.
    auto rows = ReadJsonRows(file, props);
    auto& rest = RestOf(connection);
    const auto change = [&] {
        const auto sub = foundation::TProgress::CreateSubProgress(
            progress, static_cast<std::uint32_t>(rows.size()),
            "Import en cours de " + file + ", veuillez patienter ...");
        if (VideTable) {
            VideTableModele(connection, props, signer);
        }
        for (auto& row : rows) {
            if (!ForceID) {
                // Drops the ID read from the file, so the row is added as a new one.
                row->ID = 0;
            }
            // With a batch the rows are just queued, and the caller has to send it. Without one
            // each row is written at once, and its blobs follow in a second call.
            if (batch != nullptr) {
                batch->Add(*row, true, ForceID);
            } else {
                rest.Add(*row, true, ForceID);
                rest.UpdateBlobFields(*row);
            }
            sub->Next();
        }
        // Part of the change, so a failure to record the import undoes the import too.
        AuditMessage(connection, signer, "Import dans la table \"" + props.SQLTableName() + "\"");
    };
    // A caller that brings a batch also holds the table change, because the rows are not written
    // until it sends the batch.
    if (batch != nullptr) {
        change();
    } else {
        RunAsOneTableChange(connection, props, change);
    }
}

// Nullable dates have a property type of their own and must be named here, or their cells would
// skip the date reading in SetCsvCell.
bool IsDateColumn(const data::TSQLColumn& column)
{
    const auto type = column.Type();
    return type == foundation::PropertyType::DateTime || type == foundation::PropertyType::Date ||
           type == foundation::PropertyType::NullableDateTime;
}

// One CSV cell into the row: "fp_" columns are user-defined fields, "ID" only with ForceID.
void SetCsvCell(TSQLRecord& record, const TSQLRecordProperties& props, const std::string& name,
                const foundation::Value& cell, bool ForceID)
{
    if (foundation::Minuscule(name).starts_with("fp_")) {
        // The cast tells whether this record can hold user-defined fields at all; if not, the line
        // is refused.
        auto* perso = dynamic_cast<data::TSQLTableWithPerso*>(&record);
        if (perso == nullptr) {
            throw ETableTransfer("la table " + props.SQLTableName() + " n'a pas de champ personnalisé " +
                                 name);
        }
        // Updating is tried first and adding follows when it reports false, so a field the record
        // already holds is not added twice.
        if (!perso->PersoUpdateField(name, cell)) {
            perso->PersoAddField(name, cell);
        }
        return;
    }
    // Without ForceID the column is passed over quietly, rather than refused below as unknown.
    if (foundation::SameText(name, "ID")) {
        if (ForceID) {
            record.ID = cell.ToInt64();
        }
        return;
    }
    const auto* column = props.Find(name);
    // Stricter than the JSON import, which ignores unknown names: here a filled cell in an unknown
    // column fails its line.
    if (column == nullptr) {
        throw ETableTransfer("colonne " + name + " inconnue dans la table " + props.SQLTableName());
    }
    const std::string text = cell.ToText();
    // A CSV blob is a hex literal; the Base64 mark is not looked for here.
    if (column->IsBlob()) {
        column->Property().SetValue(
            record, foundation::Value(text.empty() ? foundation::Bytes() : data::BlobFromHexLiteral(text)));
    } else if (IsDateColumn(*column) && !text.empty()) {
        // Read as the memory tables read CSV dates; a moment no date can show is refused.
        const foundation::TDateTime moment = cell.ToDateTime();
        static_cast<void>(foundation::DecodeDate(moment));
        column->Property().SetValue(record, foundation::Value(moment));
    } else {
        column->FromSql(record, text);
    }
}

void ImportCsv(TQDConnection& connection, const std::string& file, const TSQLRecordProperties& props,
               bool ForceID, data::TSQLBatch* batch, foundation::TProgress* progress)
{
    // Every column is read as text, so that a bad value fails its own line, not the file.
    data::TQDMemoryTable table;
    table.SetConnection(&connection);
    table.LoadFromCSV(file, true);
    // The batch serves just to find the base. Rows are added directly and not queued, so that an
    // error comes up on the line that caused it.
    auto& rest = batch != nullptr ? batch->Rest() : RestOf(connection);
    RunAsOneTableChange(connection, props, [&] {
        const auto sub = foundation::TProgress::CreateSubProgress(
            progress, static_cast<std::uint32_t>(table.RecordCount()),
            "Import en cours de " + file + ", veuillez patienter ...");
        int line = 1;
        for (table.First(); !table.Eof(); table.Next()) {
            ++line;
            auto record = TSQLRecord::CreateOf(props.Table());
            try {
                for (int field = 0; field < table.FieldCount(); ++field) {
                    // An empty cell leaves the column at its default, as an absent one.
                    if (!table.Cell(field).IsNull() && !table.Cell(field).ToText().empty()) {
                        SetCsvCell(*record, props, table.FieldDefs()[static_cast<std::size_t>(field)].Name,
                                   table.Cell(field), ForceID);
                    }
                }
                rest.Add(*record, true, ForceID);
            } catch (const foundation::Error& e) {
                // The error ends here: the other lines stay imported and the change is still
                // committed. The message shows the row as far as it was filled.
                Interaction().ShowMessage("Import de la ligne " + std::to_string(line) + " en erreur" + kCR +
                                          e.what() + kCR + RowLine(*record, props));
            }
            sub->Next();
        }
    });
}

} // namespace

// The form for callers that know the table by name. A missing model or an unknown table raises
// before any transaction is opened and before the change runs.
void RunAsOneTableChange(TQDConnection& connection, const std::string& tableName,
                         const std::function<void()>& change)
{
    if (!connection.Model) {
        throw ETableTransfer("La connexion n'a pas de modèle");
    }
    RunAsOneTableChange(connection, RequireModelTable(*connection.Model, tableName), change);
}

void ImportTableFichier(TQDConnection& connection, const std::string& file, bool VideTable, bool ForceID,
                        data::TSQLBatch* batch, foundation::TProgress* progress,
                        data::ISignatureService* signer)
{
    if (!connection.Model) {
        throw ETableTransfer("La connexion n'a pas de modèle");
    }
    // The file's name without its extension is the table: "/tmp/Client.json" goes into "Client".
    // An unknown table is reported before the extension is looked at.
    const auto& props = RequireModelTable(*connection.Model, std::filesystem::path(file).stem().string());
    const std::string extension = LowerExtension(file);
    // VideTable and the signer concern the JSON import alone; a CSV file adds to the rows already
    // there.
    if (extension == ".csv") {
        ImportCsv(connection, file, props, ForceID, batch, progress);
    } else if (extension == ".json") {
        ImportJson(connection, file, props, VideTable, ForceID, batch, progress, signer);
    } else {
        throw ETableTransfer("Le fichier " + file + " n'est ni un fichier JSON ni un fichier CSV");
    }
}

void ImportTablesDepuisRepertoire(TQDConnection& connection, const std::string& folder, bool batched,
                                  foundation::TProgress* progress, data::ISignatureService* signer)
{
    if (!connection.Model) {
        throw ETableTransfer("La connexion n'a pas de modèle");
    }
    std::string dossier = folder;
    // The file names are joined to the folder as plain text below, so it has to end with a slash.
    if (!dossier.ends_with('/')) {
        dossier += '/';
    }
    std::vector<std::string> names;
    foundation::ListeFichiers(
        dossier, "*.*", static_cast<foundation::TTypesFichier>(foundation::TTypeFichier::Normal), names);
    const auto sub = foundation::TProgress::CreateSubProgress(
        progress, static_cast<std::uint32_t>(names.size()), "Chargement en cours, veuillez patienter ...");
    for (const auto& name : names) {
        const std::string file = dossier + name;
        const std::string extension = LowerExtension(name);
        // A file that matches no table of the model gives a null pointer here and is passed over
        // without a message.
        const auto* props = ModelTable(*connection.Model, std::filesystem::path(name).stem().string());
        const bool transferFile = extension == ".json" || extension == ".csv";
        // symlink_status looks at the link itself, so a symbolic link is not a regular file here
        // and is skipped.
        if (transferFile && props != nullptr &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) {
            try {
                if (batched) {
                    // Emptying takes effect at once while the new rows wait in the batch. The
                    // sending is therefore inside the same change: if it fails, the emptying is
                    // undone as well.
                    RunAsOneTableChange(connection, *props, [&] {
                        data::TSQLBatch batch(RestOf(connection), props->Table(),
                                              kLignesParTransactionImport);
                        ImportTableFichier(connection, file, true, true, &batch, sub.get(), signer);
                        RestOf(connection).BatchSend(batch);
                    });
                } else {
                    // Without a batch the import sets up its own table change.
                    ImportTableFichier(connection, file, true, true, nullptr, sub.get(), signer);
                }
            } catch (const foundation::Error& e) {
                // Reported and not raised again, so one bad file does not stop the others.
                Interaction().ShowMessage("L'import de " + file + " c'est mal passé : " + e.what());
            }
        }
        // Outside the test, because the total counts all the names listed, including files that
        // are skipped.
        sub->Next();
    }
}

void ExportTableJSON(TSQLRest& rest, const std::string& tableName, const std::string& file)
{
    const auto& props = RequireModelTable(rest.Model(), tableName);
    // The text is completed in memory before anything is written, so a read that fails halfway
    // leaves no partial file.
    std::string content;
    try {
        for (const auto& row : ReadAllRows(rest, props)) {
            content += RowLine(*row, props);
        }
    } catch (const foundation::Error& e) {
        Interaction().ShowMessage("La table " + props.SQLTableName() +
                                  " est en erreur : impossible de la lire " + kCR + e.what());
        // An empty marker beside the expected file: for "Client.json" it is "Client.jsonERR". The
        // expected file is left as it was, and the function returns normally.
        foundation::EcritFichierSur(file + "ERR", std::string_view());
        return;
    }
    foundation::EcritFichierSur(file, content);
}

void ExportTablesVersJSON(TSQLRest& rest, const std::string& folder, foundation::TProgress* progress)
{
    std::filesystem::create_directories(folder);
    const auto& model = rest.Model();
    const auto sub = foundation::TProgress::CreateSubProgress(
        progress, static_cast<std::uint32_t>(model.TablesCount()), "Export en cours, veuillez patienter ...");
    for (std::size_t i = 0; i < model.TablesCount(); ++i) {
        const std::string& table = model.Props(i).SQLTableName();
        // The file takes the table's name, which is how ImportTableFichier finds the table again.
        ExportTableJSON(rest, table, (std::filesystem::path(folder) / (table + ".json")).string());
        sub->Next(table);
    }
    Interaction().ShowMessage("Fait");
}

// The source's model decides which tables are copied, so the target must know them too. Rows are
// added with their own IDs and the target is not emptied first, so those IDs must be free there.
void CopieTables(TSQLRest& source, TSQLRest& target, foundation::TProgress* progress)
{
    const auto& model = source.Model();
    const auto sub = foundation::TProgress::CreateSubProgress(
        progress, static_cast<std::uint32_t>(model.TablesCount()), {});
    for (std::size_t i = 0; i < model.TablesCount(); ++i) {
        const auto& props = model.Props(i);
        sub->SetMsg("Recopie \"" + props.SQLTableName() + "\", veuillez patienter ...");
        try {
            // One batch for each table, built inside the try, so an error in reading or in sending
            // is reported under that table's name and the next one still runs.
            data::TSQLBatch batch(target, props.Table(), kLignesParTransactionImport);
            for (const auto& row : ReadAllRows(source, props)) {
                batch.Add(*row, true, true);
            }
            target.BatchSend(batch);
        } catch (const foundation::Error& e) {
            Interaction().ShowMessage("Erreur dans le transfert de " + props.SQLTableName() + kCR + e.what());
        }
        sub->Next();
    }
}

std::string NomOrdinateur()
{
    return foundation::GetNomOrdinateur();
}

std::string SIDMachine(const std::string& machineIdFile)
{
    std::ifstream in(machineIdFile, std::ios::binary);
    std::string id;
    // Only the first line counts. A file that cannot be opened leaves the text empty, which fails
    // the length test below. The newline is removed but a carriage return would stay, making 33
    // characters, which are refused.
    std::getline(in, id);
    // The form of a Linux machine-id: exactly 32 lower-case hexadecimal digits. Upper-case letters
    // and dashes are refused, so two spellings of one identifier cannot both be accepted.
    const bool valid = id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                       });
    if (!valid) {
        throw ETableTransfer("Identifiant de la machine illisible dans " + machineIdFile);
    }
    return id;
}

} // namespace ardela::session
