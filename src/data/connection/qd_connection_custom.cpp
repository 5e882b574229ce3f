/*
 * Builds a connection's common operations (values, counts, scripts, listings, dumps, CSV) out of
 * two sources: the statement object of its protocol, and virtual methods that a derived connection
 * overrides. Value queries meet in ValueFromSQL, which fits the result to the kind of the caller's
 * default. Script files are decoded, split into statements and run inside a ConnectionTransaction,
 * which rolls back unless it was committed. Operations with no common answer throw here, so a
 * method composed from them works only on a class that overrides them.
 */
#include "data/connection/qd_connection_custom.h"

#include "data/connection/qd_memory_table.h"
#include "data/errors/qd_exceptions.h"
#include "data/files/export_file.h"
#include "data/sql/sql_placeholders.h"
#include "data/sql/sqlite_database.h"
#include "foundation/text/text_codec.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace ardela::data {

using foundation::Value;
using foundation::ValueKind;

TQDConnectionCustom::~TQDConnectionCustom() = default;

// Made on first use from the protocol and then kept, so later calls share one statement object.
// protocol_ is read only at that moment and has to be set before the first call that ends here.
TQDStatement& TQDConnectionCustom::QDStatement()
{
    if (!statement_) {
        statement_ = TQDStatementManager::Create(protocol_, this);
    }
    return *statement_;
}

// If StartTransaction throws, the object was never constructed and its destructor does not run, so
// no rollback is sent for a transaction that did not start.
ConnectionTransaction::ConnectionTransaction(TQDConnectionCustom& connection) : connection_(connection)
{
    connection_.StartTransaction();
}

// A guard that is still open when its scope ends rolls back. A destructor is noexcept by default,
// so a failing Rollback that escaped from here would end the program.
ConnectionTransaction::~ConnectionTransaction()
{
    if (!open_) {
        return;
    }
    // Reached while an error unwinds: that error is the one the caller must see.
    try {
        connection_.Rollback();
    } catch (...) {
    }
}

void ConnectionTransaction::Commit()
{
    if (open_) {
        // open_ is cleared only once the commit has returned: if it throws, the guard stays open
        // and the destructor still rolls back.
        connection_.Commit();
        open_ = false;
    }
}

void ConnectionTransaction::Rollback()
{
    if (open_) {
        // Cleared before the call, the reverse of Commit: a rollback that throws is reported to
        // the caller once and is not tried again by the destructor.
        open_ = false;
        connection_.Rollback();
    }
}

namespace {

// A text file read by the foundation's rule: by its byte-order mark, else as ANSI. `operation`
// names the reader when the file is missing.
std::string ReadSQLFile(const std::string& fileName, const std::string& operation)
{
    // Binary mode keeps the bytes as stored; translated line ends would disturb the decoding of a
    // two-byte encoding.
    std::ifstream in(fileName, std::ios::binary);
    // The regular-file test also turns away a directory, which some platforms let a stream open
    // without an error.
    if (!std::filesystem::is_regular_file(fileName) || !in) {
        throw EUtil_DB_CommunException("\"" + operation + " (unité Util_DB_Commun)\" : Fichier \"" +
                                       fileName + "\" introuvable");
    }
    std::stringstream bytes;
    // An empty file inserts nothing and sets the fail bit of bytes, but str() still returns the
    // empty text, so an empty file is not an error.
    bytes << in.rdbuf();
    return foundation::DecodeTextFileBytes(bytes.str());
}

// Runs every statement of a file, in one transaction of the connection (on a kind whose
// transactions do nothing, those run before a failure stay); a failure names its statement.
bool RunSQLFile(TQDConnectionCustom& connection, const std::string& fileName, const std::string& script,
                const std::function<bool(const std::string&)>& run)
{
    // Splitting comes before the transaction opens, so an error here leaves nothing to roll back.
    // A script without statements commits an empty transaction and returns true.
    const auto statements = SplitSqlScript(script);
    ConnectionTransaction transaction(connection);
    for (std::size_t i = 0; i < statements.size(); ++i) {
        // Numbers the statement from 1 for the reader: a failure at i = 1 among three statements
        // reads "Instruction 2 sur 3 du fichier ...".
        const auto failure = [&](const std::string& why, int code) {
            return EQDConnection("Instruction " + std::to_string(i + 1) + " sur " +
                                     std::to_string(statements.size()) + " du fichier \"" + fileName +
                                     "\" : " + why,
                                 code);
        };
        bool done = false;
        try {
            done = run(statements[i]);
        } catch (const foundation::Error& e) {
            // The original error code is carried over, so callers can still tell failures apart by
            // code. Exceptions of other types pass through without the statement number, but they
            // unwind the transaction too.
            throw failure(e.what(), e.code());
        }
        // A false result counts as a failure as well. Without this throw the loop would go on and
        // commit a script of which one statement was refused.
        if (!done) {
            throw failure("refusée par la base", 0);
        }
    }
    transaction.Commit();
    return true;
}

} // namespace

std::string TQDConnectionCustom::SQLFromFile(const std::string& fileName)
{
    return ReadSQLFile(fileName, "QDConnectionCustom.SQLFromFile");
}

// From here on, several virtual methods only throw, with their own name in the message. A
// connection class that offers the operation overrides it, and a call on one that does not fails
// at once instead of returning an empty result.
TDBFileProvider& TQDConnectionCustom::FileProvider()
{
    throw EQDConnection(NonDefinie("FileProvider"));
}

std::shared_ptr<IQDTable> TQDConnectionCustom::CreateIQDTable()
{
    throw EQDConnection(NonDefinie("CreateIQDTable"));
}

std::shared_ptr<IQDQuery> TQDConnectionCustom::CreateIQDQuery()
{
    throw EQDConnection(NonDefinie("CreateIQDQuery"));
}

std::shared_ptr<IQDView> TQDConnectionCustom::CreateIQDView()
{
    throw EQDConnection(NonDefinie("CreateIQDView"));
}

bool TQDConnectionCustom::ExecSQLFile(const std::string& nomFichier, const std::vector<Value>& params)
{
    // the values go to the placeholders of the whole file, in their order of first appearance
    const std::string script = SQLFromFile(nomFichier);
    // The names are taken from the whole script once, because a value's position in params refers
    // to the file and not to the single statement.
    const auto names = SqlPlaceholders::Names(script);
    return RunSQLFile(*this, nomFichier, script, [&](const std::string& statement) {
        std::vector<Value> values;
        for (const auto& name : SqlPlaceholders::Names(statement)) {
            // Finds the value by the name's place in the file. With file names a, b and params {1,
            // 2}, a second statement that uses only b gets at = 1 and so the list {2}, not {1}.
            const auto at =
                static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
            // A name with no matching value is sent as an empty Value and raises no error here;
            // the list must keep one entry per name or the later values would shift.
            values.push_back(at < params.size() ? params[at] : Value());
        }
        return ExecSQL(statement, values);
    });
}

// The file is taken as one query and is not split, unlike in ExecSQLFile, and no transaction is
// opened here.
Value TQDConnectionCustom::ValueFromFile(const std::string& fileName, const std::vector<Value>& params,
                                         const Value& def)
{
    return ValueFromSQL(SQLFromFile(fileName), params, def);
}

bool TQDConnectionCustom::ExecSQLScript(const std::vector<std::string>&)
{
    throw EQDConnection(NonDefinie("ExecSQLScript"));
}

void TQDConnectionCustom::StringsFromSql(const std::string&, const std::vector<Value>&,
                                         std::vector<std::string>&)
{
    throw EQDConnection(NonDefinie("StringsFromSql"));
}

std::string TQDConnectionCustom::FormatDateTime(foundation::TDateTime)
{
    throw EQDConnection(NonDefinie("FormatDateTime"));
}

std::string TQDConnectionCustom::FormatDate(foundation::TDateTime)
{
    throw EQDConnection(NonDefinie("FormatDate"));
}

std::string TQDConnectionCustom::FormatTime(foundation::TDateTime)
{
    throw EQDConnection(NonDefinie("FormatTime"));
}

std::string TQDConnectionCustom::Quote(const std::string&)
{
    throw EQDConnection(NonDefinie("Quote"));
}

std::string TQDConnectionCustom::EncodeString(const std::string&)
{
    throw EQDConnection(NonDefinie("EncodeString"));
}

std::string TQDConnectionCustom::EscapeString(const std::string&)
{
    throw EQDConnection(NonDefinie("EscapeString"));
}

void TQDConnectionCustom::EmptyTable(const std::string&, const std::string&, const std::vector<Value>&)
{
    throw EQDConnection(NonDefinie("EmptyTable"));
}

void TQDConnectionCustom::ListeFieldTable(const std::string&, std::vector<std::string>&)
{
    throw EQDConnection(NonDefinie("ListeFieldTable"));
}

void TQDConnectionCustom::FindPrimaryKey(const std::string&, std::vector<std::string>&)
{
    throw EQDConnection(NonDefinie("FindPrimaryKey"));
}

void TQDConnectionCustom::FindIndex(const std::string&, std::vector<std::string>&)
{
    throw EQDConnection(NonDefinie("FindIndex"));
}

std::shared_ptr<TQDCustomDataSet>
TQDConnectionCustom::CreateDatasetTable(const std::string&, const std::string&, const std::vector<Value>&)
{
    throw EQDConnection(NonDefinie("CreateDatasetTable"));
}

std::unique_ptr<TQDCustomDataSet>
TQDConnectionCustom::CreateDatasetView(const std::string&, const std::string&, const std::vector<Value>&)
{
    throw EQDConnection(NonDefinie("CreateDatasetView"));
}

std::unique_ptr<TQDCustomDataSet> TQDConnectionCustom::CreateDatasetQuery(const std::string&,
                                                                          const std::vector<Value>&)
{
    throw EQDConnection(NonDefinie("CreateDatasetQuery"));
}

std::unique_ptr<TQDMemoryTable> TQDConnectionCustom::CreateMemory(const std::string&,
                                                                  const std::vector<Value>&)
{
    throw EQDConnection(NonDefinie("CreateMemory"));
}

std::unique_ptr<TQDMemoryTable> TQDConnectionCustom::CreateMemoryTable(const std::string&, const std::string&,
                                                                       const std::vector<Value>&)
{
    throw EQDConnection(NonDefinie("CreateMemoryTable"));
}

void TQDConnectionCustom::DumpTableToSQL(const std::string&, const std::string&, foundation::TProgress*)
{
    throw EQDConnection(NonDefinie("DumpTableToSQL"));
}

void TQDConnectionCustom::CopyTable(const std::string&, const std::string&)
{
    throw EQDConnection(NonDefinie("CopyTable"));
}

void TQDConnectionCustom::TronqueTable(const std::string&, int, const std::string&)
{
    throw EQDConnection(NonDefinie("TronqueTable"));
}

std::shared_ptr<IQDTable> TQDConnectionCustom::CreateIQDTable(const std::string& tableName)
{
    LogMessage("TQDConnection.CreateIQDTable TableName=\"" + tableName + "\"");
    std::shared_ptr<IQDTable> table;
    // The handler has the first say and may decline by returning null. A table it does return is
    // passed on untouched, so the handler must have set its name itself.
    if (OnCreateTable) {
        table = OnCreateTable(*this, tableName, false);
    }
    if (!table) {
        table = CreateIQDTable();
        table->SetTableName(tableName);
    }
    return table;
}

std::shared_ptr<IQDTable> TQDConnectionCustom::CreateIQDTableEtat(const std::string&)
{
    throw EQDConnection("Appel **** TQDConnectionCustom.CreateIQDTableEtat **** ");
}

bool TQDConnectionCustom::ExecSQL(const std::string& sql)
{
    return QDStatement().ExecSQL(sql);
}

// Sends each statement straight to the statement object without looking for placeholders, so text
// that resembles one is left alone here. The transaction and the error texts are those of
// ExecSQLFile.
bool TQDConnectionCustom::ExecSQLFileDirect(const std::string& nomFichier)
{
    return RunSQLFile(*this, nomFichier, ReadSQLFile(nomFichier, "QDConnectionCustom.ExecSQLFileDirect"),
                      [this](const std::string& statement) { return QDStatement().ExecSQL(statement); });
}

// The table name is quoted but fieldName is inserted as given, which is what lets TableRecordCount
// pass "*". With a column name, SQL counts only the rows where that column is not NULL. The where
// text goes without the word WHERE, and its placeholders take their values from params.
int TQDConnectionCustom::Count(const std::string& fieldName, const std::string& tableName,
                               const std::string& where, const std::vector<Value>& params)
{
    const std::string sql = "SELECT count(" + fieldName + ") FROM " + QuoteTableName(tableName) +
                            (where.empty() ? "" : " WHERE " + where);
    return static_cast<int>(ValueFromSQL(sql, params, Value(0)).ToInt64());
}

// The query becomes a subquery, so it must be a single SELECT without a closing semicolon; one
// inside the parentheses would be a syntax error.
int TQDConnectionCustom::CountSQL(const std::string& sql, const std::vector<Value>& params)
{
    return static_cast<int>(ValueFromSQL("SELECT count(*) FROM (" + sql + ")", params, Value(0)).ToInt64());
}

int TQDConnectionCustom::TableRecordCount(const std::string& tableName, const std::string& whereClause,
                                          const std::vector<Value>& params)
{
    return Count("*", tableName, whereClause, params);
}

std::string TQDConnectionCustom::EncodeTableName(const std::string& value)
{
    return QDStatement().EncodeTableName(value);
}

std::string TQDConnectionCustom::QuoteTableName(const std::string& value)
{
    return QDStatement().QuoteTableName(value);
}

std::string TQDConnectionCustom::EncodeFieldName(const std::string& value, bool checkReserved)
{
    return TQDStatement::EncodeFieldName(value, checkReserved, true);
}

// The name is encoded first and the result quoted; in the other order the quote marks would be
// treated as part of the name.
std::string TQDConnectionCustom::QuoteFieldName(const std::string& value, bool checkReserved)
{
    return QDStatement().Quote(EncodeFieldName(value, checkReserved));
}

std::string TQDConnectionCustom::BoolToStr(bool value)
{
    return QDStatement().BoolToSQL(value).ToText();
}

// With checkExist a missing table is passed over quietly; without it the drop is sent regardless
// and the outcome is left to the statement. The last parameter has no effect here.
void TQDConnectionCustom::DropTable(const std::string& nomTable, bool checkExist, bool)
{
    if (!checkExist || TableExist(nomTable)) {
        QDStatement().DropTable(nomTable);
    }
}

void TQDConnectionCustom::DropView(const std::string& nomView, bool checkExist)
{
    if (!checkExist || ViewExist(nomView)) {
        QDStatement().DropView(nomView);
    }
}

void TQDConnectionCustom::DeleteFromTable(const std::string& nomTable, const std::string& whereClause,
                                          const std::vector<Value>& params)
{
    EmptyTable(nomTable, whereClause, params);
}

// A handler replaces the database listing, it does not filter it. checkAutorisation reaches only
// the handler: without one, the list is the same whether it is true or false.
void TQDConnectionCustom::ListeTable(std::vector<std::string>& liste, bool checkAutorisation)
{
    if (OnListeTable) {
        OnListeTable(*this, liste, checkAutorisation);
    } else {
        QDStatement().ListeTable(liste);
    }
}

void TQDConnectionCustom::ListeView(std::vector<std::string>& liste, bool checkAutorisation)
{
    if (OnListeView) {
        OnListeView(*this, liste, checkAutorisation);
    } else {
        QDStatement().ListeView(liste);
    }
}

// Both listings go into one local vector, so whatever fills it, handlers included, has to append
// and not clear. The caller's list is replaced at the end and stays as it was if a listing throws.
void TQDConnectionCustom::ListeTableAndView(std::vector<std::string>& liste, bool checkAutorisation)
{
    std::vector<std::string> all;
    ListeTable(all, checkAutorisation);
    ListeView(all, checkAutorisation);
    // Order ignores case, and the stable sort keeps names that differ only in case in their
    // listing order, a table before a view. The casts are needed because tolower is undefined for
    // negative char values, which accented bytes can be.
    std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    liste = std::move(all);
}

bool TQDConnectionCustom::TableExist(const std::string& tableName)
{
    return QDStatement().TableExist(QDStatement().ExtractTableName(tableName));
}

bool TQDConnectionCustom::ViewExist(const std::string& viewName)
{
    return QDStatement().ViewExist(QDStatement().ExtractTableName(viewName));
}

int TQDConnectionCustom::TableFieldCount(const std::string& tableName)
{
    std::vector<std::string> fields;
    ListeFieldTable(tableName, fields);
    return static_cast<int>(fields.size());
}

// Pairs values with parameters by position and stops at the shorter list: with three parameters
// and two values, the third keeps what it had. Booleans are first turned into the form the
// statement's dialect stores.
void TQDConnectionCustom::LoadParams(const std::vector<Value>& src, TQDParams& dst)
{
    for (std::size_t i = 0; i < dst.size() && i < src.size(); ++i) {
        dst[i].Value =
            src[i].Kind() == ValueKind::Boolean ? QDStatement().BoolToSQL(src[i].ToBoolean()) : src[i];
    }
}

// Each line starts with a comma, so the text must follow a first column in a select list. For
// lettre "a", fields numero and nom, and exclureNumero true, the result is ",a.nom as nom" and a
// line end. The name test is case-sensitive.
std::string TQDConnectionCustom::SQLVueFromTable(const TQDCustomDataSet& table, const std::string& lettre,
                                                 bool exclureNumero)
{
    std::string lines;
    for (const auto& field : table.FieldDefs()) {
        if (exclureNumero && field.Name == "numero") {
            continue;
        }
        lines += "," + lettre + "." + field.Name + " as " + field.Name + "\r\n";
    }
    return lines;
}

std::unique_ptr<TQDMemoryTable> TQDConnectionCustom::CreateMemoryFile(const std::string& fileName,
                                                                      const std::vector<Value>& params)
{
    return CreateMemory(SQLFromFile(fileName), params);
}

void TQDConnectionCustom::LoadMemorySQL(TQDMemoryTable& table, const std::string& sql,
                                        const std::vector<Value>& params)
{
    const auto query = CreateIQDQuery();
    query->setQuery(sql);
    // The parameters come from the query text, so setQuery has to run first. They are filled in a
    // local object, which must be handed back with SetParams before Open for the values to take
    // part.
    TQDParams loaded = query->GetParams();
    LoadParams(params, loaded);
    query->SetParams(loaded);
    // The cast to a reference throws std::bad_cast if the query object is not also a
    // TQDCustomDataSet, so CreateIQDQuery must return one that is.
    auto& rows = dynamic_cast<TQDCustomDataSet&>(*query);
    rows.Open();
    table.LoadDataFromDataSet(rows);
}

void TQDConnectionCustom::LoadMemoryTable(TQDMemoryTable& table, const std::string& tableName)
{
    LoadMemorySQL(table, "SELECT * FROM " + QuoteTableName(tableName), {});
}

void TQDConnectionCustom::SaveMemoryTable(TQDMemoryTable&, const std::string&)
{
    // Only the two ORM kinds have a dialect in this system.
    throw EUtil_DB_CommunException("Protocol n'est pas supporté");
}

void TQDConnectionCustom::SaveTableToCSV(const std::string& nomFichier, const std::string& nomTable,
                                         const std::string& clauseWhere)
{
    // The selected rows are loaded into a memory table before writing begins; that temporary table
    // lives until the end of this statement and is then released.
    CreateMemoryTable(nomTable, clauseWhere, {})->SaveToCSV(nomFichier, nullptr);
}

void TQDConnectionCustom::LoadTableFromCSV(const std::string& nomCsv, const std::string& nomtable)
{
    TQDLoadFromCSV loader(this);
    loader.ExecuteTable(nomtable, nomCsv);
    loader.RaiseException();
}

void TQDConnectionCustom::DataSetToStream(TQDCustomDataSet& dataSet, std::ostream& f, char delimitateur,
                                          const TOnFieldNameWrite& onFieldNameWrite,
                                          const TEncodingCSV* recordFormat)
{
    TExportCSV exporter(dataSet, delimitateur);
    exporter.OnFieldNameWrite = onFieldNameWrite;
    exporter.EncodingCSV = recordFormat;
    exporter.SaveToStream(f);
}

void TQDConnectionCustom::DataSetToCSV(TQDCustomDataSet& dataSet, const std::string& fileName,
                                       char delimitateur, const TOnFieldNameWrite& onFieldNameWrite,
                                       const TEncodingCSV* format)
{
    SaveDataSetToCSV(dataSet, fileName, format, onFieldNameWrite, delimitateur);
}

std::string TQDConnectionCustom::DataSetToString(TQDCustomDataSet& dataSet, char delimitateur,
                                                 const TOnFieldNameWrite& onFieldNameWrite)
{
    TExportCSV exporter(dataSet, delimitateur);
    exporter.OnFieldNameWrite = onFieldNameWrite;
    return exporter.SaveToString();
}

void TQDConnectionCustom::DumpViewToSQL(const std::string& viewName, const std::string& fileName)
{
    // Converted to Windows-1252, which matches how ReadSQLFile takes a file without a byte-order
    // mark, so the dump can be run again as a script.
    const std::string text = foundation::Utf8ToWindows1252(QDStatement().GetGreateView(viewName));
    // A view with no text writes nothing, and a file already at that path keeps its content.
    if (text.empty()) {
        return;
    }
    WriteExportFile(fileName, text);
}

namespace {

std::string InFolder(const std::string& folder, const std::string& name)
{
    // The extension is appended to the whole name, not swapped in, so a name with a dot keeps both
    // parts: "a.b" gives "a.b.sql".
    return (std::filesystem::path(folder) / (name + ".sql")).string();
}

} // namespace

void TQDConnectionCustom::DumpAllTableToSQL(const std::string& folder, foundation::TProgress* progress)
{
    // Creates missing parent folders too and accepts a folder that already exists, so a dump can
    // be repeated into the same place.
    std::filesystem::create_directories(folder);
    std::vector<std::string> tables;
    ListeTable(tables, false);
    // One step per table; each table's own progress runs inside its step through sub, and Next
    // closes the step once the file is done.
    const auto sub =
        foundation::TProgress::CreateSubProgress(progress, static_cast<std::uint32_t>(tables.size()), {});
    for (const auto& table : tables) {
        DumpTableToSQL(table, InFolder(folder, table), sub.get());
        sub->Next(table);
    }
}

void TQDConnectionCustom::DumpAllViewToSQL(const std::string& folder, foundation::TProgress* progress)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> views;
    ListeView(views, false);
    const auto sub =
        foundation::TProgress::CreateSubProgress(progress, static_cast<std::uint32_t>(views.size()), {});
    for (const auto& view : views) {
        DumpViewToSQL(view, InFolder(folder, view));
    }
}

void TQDConnectionCustom::DumpAllToSQL(const std::string& folder, foundation::TProgress* progress)
{
    // Two steps, one for the tables and one for the views, whatever their numbers.
    const auto sub = foundation::TProgress::CreateSubProgress(progress, 2, {});
    DumpAllTableToSQL(folder, sub.get());
    sub->Next();
    DumpAllViewToSQL(folder, sub.get());
    sub->Next();
}

namespace {

// Nothing but characters up to the blank.
bool IsBlank(const std::string& text)
{
    // The cast matters where char is signed: bytes from 0x80 up, as in accented letters, would be
    // negative and count as blank. An empty text is blank.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

} // namespace

// Checks the values of the current record only and throws at the first required field that fails,
// so a record with several gaps reports one at a time, in field order.
void VerifieChampsObligatoires(const TQDCustomDataSet& dataSet, const std::string& exclusion)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TQDFieldDef& field = dataSet.FieldDefs()[static_cast<std::size_t>(i)];
        // A field is left out when its name occurs anywhere in exclusion, case included; no
        // separator is prescribed. An empty exclusion leaves none out.
        if ((!exclusion.empty() && exclusion.find(field.Name) != std::string::npos) ||
            !dataSet.FieldMarks(i).Required) {
            continue;
        }
        const Value& value = dataSet.Cell(i);
        const TFieldFamily family = FamilyOf(field.DataType);
        // What counts as missing depends on the family: a text of three spaces or a date equal to
        // "no date" fails, while a numeric 0 passes as a real value. The test for no value comes
        // first, so the conversions run only on something that holds a value.
        const bool fails = value.HoldsNoValue() ||
                           (family == TFieldFamily::Text && IsBlank(value.ToText())) ||
                           (family == TFieldFamily::DateTime && value.ToDateTime().IsNoDate());
        if (fails) {
            throw EUtil_DB_CommunException("Le champ " +
                                           (dataSet.FieldMarks(i).DisplayLabel.empty()
                                                ? field.Name
                                                : dataSet.FieldMarks(i).DisplayLabel) +
                                           " est obligatoire");
        }
    }
}

// Fits a value to the kind of def, which serves both as the replacement and as the description of
// the wanted type. A null def asks for no type, so the value comes back as it is.
Value TQDConnectionCustom::DefaultValue(const Value& value, const Value& def)
{
    if (value.HoldsNoValue()) {
        return def;
    }
    if (def.IsNull() || value.Kind() == def.Kind()) {
        return value;
    }
    // The word "null" stands for no value only when another kind is wanted: with an Int64 def of 0
    // it gives 0, but with a text def the earlier test has already returned it as ordinary text.
    if (value.IsText() && *value.Get<std::string>() == "null") {
        return def;
    }
    // A text "12" with an Int64 def becomes the number 12. A conversion that throws gives def and
    // no error, so a caller cannot tell unreadable data from absent data.
    try {
        switch (def.Kind()) {
        case ValueKind::Boolean:
            return Value(value.ToBoolean());
        case ValueKind::Int64:
            return Value(value.ToInt64());
        case ValueKind::Double:
            return Value(value.ToDouble());
        case ValueKind::Money:
            return Value(value.ToMoney());
        case ValueKind::DateTime:
            return Value(value.ToDateTime());
        case ValueKind::Text:
            return Value(value.ToText());
        // Kinds without a conversion here are returned unchanged, so the result may then differ in
        // kind from def.
        default:
            return value;
        }
    } catch (const foundation::Error&) {
        return def;
    }
}

Value TQDConnectionCustom::ValueFromSQL(const std::string& sql, const std::vector<Value>& params,
                                        const Value& def)
{
    // Logged before the query runs, so a statement that fails is in the log too.
    LogMessage("TQDConnectionCustom.ValueFromSQL SQL : " + sql);
    Value value;
    // def covers two cases: the query yielded nothing, or it yielded a value that holds none, such
    // as the NULL an aggregate gives on an empty table.
    return TryValueFromSQL(sql, params, value) ? DefaultValue(value, def) : def;
}

// The table name goes into the text as given, unlike in Count and SUM, so a name that needs quotes
// must arrive quoted. On an empty table max is NULL and def comes back.
std::int64_t TQDConnectionCustom::MaxValue(const std::string& tableName, const std::string& fieldName,
                                           const std::string& where, const std::vector<Value>& params,
                                           std::int64_t def)
{
    const std::string sql =
        "select max(" + fieldName + ") from " + tableName + (where.empty() ? "" : " where " + where);
    return ValueFromSQL(sql, params, Value(def)).ToInt64();
}

std::int64_t TQDConnectionCustom::MinValue(const std::string& tableName, const std::string& fieldName,
                                           std::int64_t def)
{
    return ValueFromSQL("select min(" + fieldName + ") from " + tableName, {}, Value(def)).ToInt64();
}

// Adding integers avoids binary rounding: 0.1 and 0.2 become 1000 and 2000, and the sum 3000
// passed to FromRaw is 0.3. The parentheses around champ let it be an expression; for "a+b" only b
// would be multiplied without them. COALESCE makes the sum over no rows 0.
foundation::Money TQDConnectionCustom::SUM(const std::string& champ, const std::string& table,
                                           const std::string& where, const std::vector<Value>& params)
{
    // Each amount is brought back to its ten-thousandths first, so the sum is an integer sum.
    const std::string sql = "SELECT COALESCE(sum(CAST(ROUND((" + champ + ")*10000) AS INTEGER)),0) FROM " +
                            QuoteTableName(table) + (where.empty() ? "" : " WHERE " + where);
    return foundation::Money::FromRaw(ValueFromSQL(sql, params, Value(0)).ToInt64());
}

} // namespace ardela::data
