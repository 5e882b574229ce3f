/*
 * Runs whole-table work on an ORM connection: listing, copying, loading, trimming and dumping
 * tables, and filling memory tables. A table name from the caller is first looked up in the
 * connection's model, and the queries built here use the SQL name found there. CreateInsertTable
 * feeds both ways of loading, single INSERTs in a transaction or one batch, and the protocol
 * decides between them. CopyTable and DumpTableToSQL take column types from the base through
 * GetTableInfo, not from the model. No state is kept between calls; the connection must be open
 * for whatever queries it.
 */
#include "data/connection/qd_connection_tables.h"

#include "data/connection/export_sql_syn.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_query.h"
#include "data/connection/qd_vue.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_batch.h"
#include "data/sql/sqlite_database.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/scope_guard.h"
#include "foundation/format/format.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <sstream>

namespace ardela::data {

using foundation::Format;
using foundation::Value;

namespace {

// Throwing form of ModelTable: an unknown name stops the caller before any SQL is built from it.
const TSQLRecordProperties& RequireModelTable(const TQDConnection& connection, const std::string& tableName)
{
    const auto* props = TQDConnectionTables::ModelTable(connection, tableName);
    if (props == nullptr) {
        throw EQDConnection("La table \"" + tableName + "\" n'existe pas dans le modèle");
    }
    return *props;
}

TSQLRest& RequireRest(const TQDConnection& connection)
{
    if (connection.RestClient() == nullptr) {
        throw EQDConnection("La connexion n'est pas ouverte");
    }
    return *connection.RestClient();
}

// Only the first character counts, and its case matters: "INTEGER" gives ftInt64, while "integer",
// "REAL" and an empty declaration give ftUnknown, for which CastTypeName answers NUMERIC.
TSQLDBFieldType TypeOfDeclaration(const std::string& declared)
{
    switch (declared.empty() ? '\0' : declared.front()) {
    case 'B':
        return TSQLDBFieldType::ftBlob;
    case 'F':
        return TSQLDBFieldType::ftDouble;
    case 'I':
        return TSQLDBFieldType::ftInt64;
    case 'T':
        return TSQLDBFieldType::ftUTF8;
    default:
        return TSQLDBFieldType::ftUnknown;
    }
}

// The CREATE text of a table as the base gives it, when it is that and nothing more: the dump
// replays it as it stands.
const std::string& CheckedCreateTable(const std::string& text)
{
    // The words are read only when the script holds exactly one statement. With two, as in "CREATE
    // TABLE a(x); DROP TABLE b", `create` and `table` stay empty and the test below refuses the
    // text.
    const auto statements = SplitSqlScript(text);
    std::string create;
    std::string table;
    if (statements.size() == 1) {
        std::istringstream(statements.front()) >> create >> table;
    }
    // An empty text passes through unchanged. The second word must be TABLE itself, so "CREATE
    // VIRTUAL TABLE ..." and "CREATE INDEX ..." are refused too.
    if (!text.empty() && !(foundation::SameText(create, "CREATE") && foundation::SameText(table, "TABLE"))) {
        throw EQDConnection("Texte de création de table inattendu : " + text.substr(0, 200));
    }
    return text;
}

const TSQLiteTableInfo* Find(const TDynTSQLiteTableInfo& list, const std::string& name)
{
    const auto found = std::find_if(list.begin(), list.end(), [&](const TSQLiteTableInfo& info) {
        return foundation::SameText(info.Name, name);
    });
    return found == list.end() ? nullptr : &*found;
}

bool IsText(TSQLDBFieldType type)
{
    return type == TSQLDBFieldType::ftUTF8;
}

// Runs the source's rows through `row` between BeginUpdate and EndUpdate, from its first row.
template <typename Row>
void EachRow(TQDCustomDataSet& src, Row&& row)
{
    // The guard ends the update when the scope is left, even if `row` throws. The source's own
    // cursor is moved and not put back.
    const foundation::UpdateGuard<TQDCustomDataSet> update(src);
    for (src.First(); !src.Eof(); src.Next()) {
        row();
    }
}

Value CellOrNull(const TQDCustomDataSet& src, const std::string& name)
{
    const int field = src.FindField(name);
    return field < 0 ? Value::Null() : src.Cell(field);
}

// Dates written inline travel as their day only; a copied row must keep its time of day, so a
// date goes as the text the records store.
Value StoredForm(Value cell)
{
    if (cell.Kind() == foundation::ValueKind::DateTime) {
        return Value(foundation::DateTimeToISO8601Text(*cell.Get<foundation::TDateTime>()));
    }
    return cell;
}

// Inserts one row per statement. `values` follows the order of insert.Names, which is also the
// order of the parameters in the SQL, so the two must stay in step.
void LoadByStatements(TQDConnection& connection, TQDCustomDataSet& src, const TInsertTable& insert)
{
    TSQLRest& rest = RequireRest(connection);
    // Opened before the first row and committed only after the last: an exception from any row
    // skips Commit, so the rows inserted before it are not kept.
    ConnectionTransaction transaction(connection);
    EachRow(src, [&] {
        std::vector<Value> values;
        for (const auto& name : insert.Names) {
            values.push_back(StoredForm(CellOrNull(src, name)));
        }
        try {
            rest.Execute(connection.PrepareSQL(insert.SQL, values));
        } catch (const EQDConnection& error) {
            throw EQDConnection(Format("Statement error : %s", {Value(std::string(error.what()))}),
                                error.code());
        }
    });
    transaction.Commit();
}

// Gathers the rows as records and sends them together. BatchSend is reached only once the whole
// source has been read, so an exception on the way skips it. Only insert.Names is used, not the
// SQL.
void LoadByBatch(TQDConnection& connection, TQDCustomDataSet& src, const TSQLRecordProperties& props,
                 const TInsertTable& insert)
{
    TSQLRest& rest = RequireRest(connection);
    TSQLBatch batch(rest, props.Table());
    EachRow(src, [&] {
        TDataRow row;
        for (const auto& name : insert.Names) {
            row.emplace_back(name, CellOrNull(src, name));
        }
        batch.Add(*TUtilSynopse::RowToSQLRecord(row, props.Table()));
    });
    rest.BatchSend(batch);
}

// The fields of the table's columns (ID apart), by the ORM's mapping.
void AddColumnFields(TQDMemoryTable& table, const TSQLRecordProperties& props)
{
    for (const auto& column : props.Columns()) {
        const auto def = FieldDefOfColumn(column);
        table.AddFieldDef(def.Name, def.DataType, def.Size);
    }
}

} // namespace

// A connection with no model is treated like an unknown name. The pointer refers to properties
// held by the model, so it must not be kept beyond it.
const TSQLRecordProperties* TQDConnectionTables::ModelTable(const TQDConnection& connection,
                                                            const std::string& tableName)
{
    const int index = connection.Model ? connection.Model->GetTableIndex(tableName) : -1;
    return index < 0 ? nullptr : &connection.Model->Props(static_cast<std::size_t>(index));
}

// `list` is replaced only on success; a false return leaves it as the caller passed it.
bool TQDConnectionTables::GetTableInfo(TQDConnection& connection, const std::string& tableName,
                                       TDynTSQLiteTableInfo& list)
{
    const auto* props = ModelTable(connection, tableName);
    if (props == nullptr) {
        return false;
    }
    const auto table = TSQLTable::FromJson(
        RequireRest(connection).ExecuteJson("PRAGMA table_info(" + props->SQLTableName() + ")", false));
    const int name = table.FieldIndex("name");
    const int type = table.FieldIndex("type");
    if (table.RowCount() == 0 || name < 0 || type < 0) {
        return false;
    }
    list.clear();
    for (std::size_t row = 0; row < table.RowCount(); ++row) {
        list.push_back({table.Get(row, static_cast<std::size_t>(name)).text,
                        TypeOfDeclaration(table.Get(row, static_cast<std::size_t>(type)).text)});
    }
    return true;
}

void TQDConnectionTables::ListeFieldTable(const TQDConnection& connection, const std::string& tableName,
                                          std::vector<std::string>& liste)
{
    liste.clear();
    if (const auto* props = ModelTable(connection, tableName)) {
        for (const auto& column : props->Columns()) {
            liste.push_back(column.Name());
        }
    }
}

void TQDConnectionTables::ListeFieldTable(const TQDConnection& connection, const std::string& tableName,
                                          std::vector<TQDFieldDef>& fieldDefs)
{
    fieldDefs.clear();
    if (const auto* props = ModelTable(connection, tableName)) {
        for (const auto& column : props->Columns()) {
            fieldDefs.push_back({column.Name(), FieldDefOfColumn(column).DataType, 0});
        }
    }
}

// Appends to `liste` without clearing it, unlike ListeFieldTable, so names already there are kept.
// An unknown table adds nothing and raises no error.
void TQDConnectionTables::FindPrimaryKey(const TQDConnection& connection, const std::string& tableName,
                                         std::vector<std::string>& liste)
{
    if (ModelTable(connection, tableName) != nullptr) {
        liste.push_back("ID");
    }
}

void TQDConnectionTables::FindIndex(const std::string&, std::vector<std::string>&)
{
    throw foundation::Error("A remettre en V9");
}

const char* TQDConnectionTables::CastTypeName(TSQLDBFieldType type)
{
    switch (type) {
    case TSQLDBFieldType::ftInt64:
        return "INTEGER";
    case TSQLDBFieldType::ftDouble:
    case TSQLDBFieldType::ftCurrency:
        return "REAL";
    case TSQLDBFieldType::ftUTF8:
    case TSQLDBFieldType::ftDate:
        return "TEXT";
    case TSQLDBFieldType::ftBlob:
        return "BLOB";
    default:
        return "NUMERIC";
    }
}

// Builds a single INSERT ... SELECT, so the rows never pass through the program. Target columns
// that the source lacks are left out of the statement.
bool TQDConnectionTables::CopyTable(TQDConnection& connection, const std::string& tableFrom,
                                    const std::string& tableTo)
{
    const auto& from = RequireModelTable(connection, tableFrom);
    const auto& to = RequireModelTable(connection, tableTo);
    TDynTSQLiteTableInfo fromInfo;
    TDynTSQLiteTableInfo toInfo;
    // If GetTableInfo fails, its list stays empty; Find then gives null below and the columns are
    // copied without a cast.
    GetTableInfo(connection, from.SQLTableName(), fromInfo);
    GetTableInfo(connection, to.SQLTableName(), toInfo);
    // ID is put in by hand because Columns does not list it. The copied rows keep their IDs, so
    // one already present in the target makes the INSERT fail.
    std::vector<std::string> names{"ID"};
    for (const auto& column : to.Columns()) {
        if (from.Find(column.Name()) != nullptr) {
            names.push_back(column.Name());
        }
    }
    std::string columns;
    std::string expressions;
    for (const auto& name : names) {
        const auto* source = Find(fromInfo, name);
        const auto* target = Find(toInfo, name);
        std::string expression = name;
        if (source != nullptr && target != nullptr && source->FieldType != target->FieldType) {
            // Text reaches an integer by way of REAL, because SQLite's direct cast reads only the
            // leading digits: "1e3" would give 1, while CAST(CAST(Qty AS REAL) AS INTEGER) gives
            // 1000.
            if (target->FieldType == TSQLDBFieldType::ftInt64 && IsText(source->FieldType)) {
                expression = Format("CAST(%s AS %s)",
                                    {Value(expression), Value(CastTypeName(TSQLDBFieldType::ftDouble))});
            }
            expression =
                Format("CAST(%s AS %s)", {Value(expression), Value(CastTypeName(target->FieldType))});
        }
        columns += (columns.empty() ? "" : ",") + name;
        expressions += (expressions.empty() ? "" : ",") + expression;
    }
    return connection.ExecSQL(
        Format("INSERT INTO %s (%s) SELECT %s FROM %s",
               {Value(connection.QuoteTableName(to.SQLTableName())), Value(columns), Value(expressions),
                Value(connection.QuoteTableName(from.SQLTableName()))}));
}

void TQDConnectionTables::DumpTableToSQL(TQDConnection& connection, const std::string& tableName,
                                         const std::string& fileName, foundation::TProgress* progress)
{
    const auto& props = RequireModelTable(connection, tableName);
    TExportSQLSyn exporter;
    if (progress != nullptr) {
        exporter.OnProgress = [progress](int position, int maximum, const std::string& msg) {
            progress->SubProgressEvent(position, maximum, msg);
        };
    }
    // Declared outside the block because the exporter receives its address and still needs the
    // rows in SaveToFile.
    TSQLTable rows;
    if (connection.DumpSQL.doData) {
        rows = TSQLTable::FromJson(
            RequireRest(connection).ExecuteJson("Select * from " + props.SQLTableName(), false));
        exporter.SetDataSet(&rows);
        TDynTSQLiteTableInfo info;
        GetTableInfo(connection, props.SQLTableName(), info);
        for (const auto& column : info) {
            exporter.SetFieldType(column.Name, column.FieldType);
        }
        exporter.TableName = tableName;
    }
    exporter.DumpOptions = connection.DumpSQL;
    if (connection.DumpSQL.doStructure) {
        exporter.CreateSQL =
            CheckedCreateTable(connection.QDStatement().GetCreateTable(props.SQLTableName()));
    }
    exporter.SaveToFile(fileName);
}

// For columns Nom and Age of a table T the text is INSERT INTO T (Nom,Age) VALUES (:Nom,:Age),
// with T as QuoteTableName writes it. ID is not among the columns, so the base numbers the new
// rows.
TInsertTable TQDConnectionTables::CreateInsertTable(TQDConnection& connection, const std::string& tableName,
                                                    const TQDCustomDataSet* limitField)
{
    const auto& props = RequireModelTable(connection, tableName);
    TInsertTable insert;
    std::string parameters;
    for (const auto& column : props.Columns()) {
        if (limitField == nullptr || limitField->FindField(column.Name()) >= 0) {
            insert.Names.push_back(column.Name());
        }
    }
    std::string names;
    for (const auto& name : insert.Names) {
        names += (names.empty() ? "" : ",") + name;
        parameters += (parameters.empty() ? ":" : ",:") + name;
    }
    insert.SQL = "INSERT INTO " + connection.QuoteTableName(props.SQLTableName()) + " (" + names +
                 ") VALUES (" + parameters + ")";
    return insert;
}

// The INSERT is limited to the fields of `src`, looked up once before any row is read.
// Transactions do nothing over HTTP, so single statements there would not stand or fall together.
void TQDConnectionTables::LoadTableFromDataSet(TQDConnection& connection, TQDCustomDataSet& src,
                                               const std::string& nomTable)
{
    const auto& props = RequireModelTable(connection, nomTable);
    const auto insert = CreateInsertTable(connection, nomTable, &src);
    if (connection.QDProtocol() == TProtocol::SynopseHTTP) {
        LoadByBatch(connection, src, props, insert);
    } else {
        LoadByStatements(connection, src, insert);
    }
}

// With 12 rows and `nombre` 10, the two highest IDs go; 0 empties the table. A negative `nombre`
// deletes nothing and shows no message.
void TQDConnectionTables::TronqueTable(TQDConnection& connection, const std::string& nom, int nombre,
                                       const std::string& texte)
{
    TQDTable table;
    table.SetConnection(&connection);
    table.SetTableName(RequireModelTable(connection, nom).SQLTableName());
    // Last in the loop below means the highest ID only because of this order; without it other
    // rows could be deleted.
    table.SetOrderClause("ID");
    table.Open();
    if (nombre < 0 || table.RecordCount() <= nombre) {
        return;
    }
    foundation::Interaction().ShowMessage(texte);
    // The count is read again on each turn: the loop relies on Delete lowering it.
    while (table.RecordCount() > nombre) {
        table.Last();
        table.Delete();
    }
}

std::unique_ptr<TQDMemoryTable> TQDConnectionTables::CreateMemoryTable(TQDConnection& connection,
                                                                       TQDCustomDataSet& source)
{
    auto table = std::make_unique<TQDMemoryTable>();
    table->SetConnection(&connection);
    table->LoadFromDataSet(source);
    return table;
}

std::unique_ptr<TQDMemoryTable> TQDConnectionTables::CreateMemoryTable(TQDConnection& connection,
                                                                       const std::string& tableName,
                                                                       const std::string& where,
                                                                       const std::vector<Value>& params)
{
    TQDTable table;
    table.SetConnection(&connection);
    table.SetTableName(RequireModelTable(connection, tableName).SQLTableName());
    // The clause goes in before its values, since its ":name" parameters are what LoadParams
    // fills; Open comes last so that it runs with both.
    table.SetWhereClause(where);
    table.LoadParams(params);
    table.Open();
    return CreateMemoryTable(connection, table);
}

// `sql` is run as the caller wrote it, with no lookup in the model; values that vary belong in
// `params`.
std::unique_ptr<TQDMemoryTable> TQDConnectionTables::CreateMemory(TQDConnection& connection,
                                                                  const std::string& sql,
                                                                  const std::vector<Value>& params)
{
    TQDVue view;
    view.SetConnection(&connection);
    view.SetSQL(sql);
    view.LoadParams(params);
    view.Open();
    return CreateMemoryTable(connection, view);
}

// Needs no connection or model, since the fields come from the class itself. ID is added by hand,
// as a 64-bit integer, because AddColumnFields leaves it out.
std::unique_ptr<TQDMemoryTable>
TQDConnectionTables::CreateMemoryTable_Structure(const ClassDescriptor& aTable)
{
    auto table = std::make_unique<TQDMemoryTable>();
    table->AddFieldDef("ID", TFieldType::ftLargeint);
    AddColumnFields(*table, TSQLRecordProperties::Of(aTable));
    return table;
}

// The fields are defined from the model before the file is read, so their names and types do not
// depend on the CSV.
std::unique_ptr<TQDMemoryTable> TQDConnectionTables::CreateMemoryTable_CSV(TQDConnection& connection,
                                                                           const std::string& tableName,
                                                                           const std::string& fichierCSV)
{
    const auto& props = RequireModelTable(connection, tableName);
    auto table = std::make_unique<TQDMemoryTable>();
    table->SetConnection(&connection);
    AddColumnFields(*table, props);
    table->LoadFromCSV(fichierCSV);
    return table;
}

} // namespace ardela::data
