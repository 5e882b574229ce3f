/*
 * Builds the tables, queries and views of a TQDConnection, reads query results into plain lists,
 * and deletes or updates rows chosen by a condition. A dataset is bound to the connection, given
 * its text, then its values, and opened last: queries open according to their text, tables and
 * views according to AutoOpen. The writes take another path: the table name is looked up in the
 * ORM model, the matching rows are read first, and their IDs go into a batch that is then sent.
 * Several TQDConnection members simply forward to the free functions, which keep no state between
 * calls.
 */
#include "data/connection/qd_connection_datasets.h"

#include "data/connection/qd_connection.h"
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_model.h"
#include "data/stores/util_synopse.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/checked_cast.h"

#include <algorithm>
#include <limits>

namespace ardela::data {

using foundation::Value;

namespace {

// Decides whether CreateQuery opens its dataset. Only leading blanks are skipped, so a text that
// begins with an SQL comment or with WITH gives false. The length test comes before substr: "
// sel" has its first letter at 2 and 3 characters left, fewer than 6, hence false. It compares a
// prefix and does not look at what follows the sixth letter.
bool StartsWithSelect(const std::string& sql)
{
    const std::size_t start = sql.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || sql.size() - start < 6) {
        return false;
    }
    std::string word = sql.substr(start, 6);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return word == "SELECT";
}

// A connection without a model and a name unknown to the model both end as index -1 and raise the
// same message. The test must stay before the cast to size_t, which would turn -1 into a huge
// index.
const ClassDescriptor& TableOfModel(IOrmConnection& connection, const std::string& nomTable)
{
    const TSQLModel* model = connection.TableModel();
    const int index = model ? model->GetTableIndex(nomTable) : -1;
    if (index < 0) {
        throw EQDConnection("Table " + nomTable + " non trouvée");
    }
    return model->Props(static_cast<std::size_t>(index)).Table();
}

// Turns a missing REST client into a clear error, so the callers can use the reference without
// testing for null.
TSQLRest& Rest(IOrmConnection& connection)
{
    if (!connection.RestClient()) {
        throw EQDConnection("La connexion n'est pas définie");
    }
    return *connection.RestClient();
}

// The rows of the query as a view that is always opened and freed here.
std::unique_ptr<TQDVue> OpenedView(TQDConnection& connection, const std::string& sql,
                                   const std::vector<Value>& params)
{
    auto view = std::make_unique<TQDVue>();
    view->SetConnection(&connection);
    view->SetSQL(sql);
    view->LoadParams(params);
    // AutoOpen is not consulted here, unlike in CreateView: the callers read the field count and
    // the cells at once and need an open view.
    view->Open();
    return view;
}

// Shared body of the three factories below. The dataset comes back bound to the connection but
// without text or table name, and not opened.
template <class DataSet>
std::shared_ptr<DataSet> BoundDataSet(TQDConnection& connection)
{
    auto dataSet = std::make_shared<DataSet>();
    dataSet->SetConnection(&connection);
    return dataSet;
}

} // namespace

std::shared_ptr<IQDTable> TQDConnection::CreateIQDTable()
{
    return BoundDataSet<TQDTable>(*this);
}

std::shared_ptr<IQDQuery> TQDConnection::CreateIQDQuery()
{
    return BoundDataSet<TQDQuery>(*this);
}

std::shared_ptr<IQDView> TQDConnection::CreateIQDView()
{
    return BoundDataSet<TQDVue>(*this);
}

void TQDConnection::StringsFromSql(const std::string& sql, const std::vector<Value>& params,
                                   std::vector<std::string>& strings)
{
    // The namespace must be written out: inside the member, the bare name would find the member
    // itself and hide the free function. The call in EmptyTable below is qualified for the same
    // reason.
    data::StringsFromSql(*this, sql, params, strings);
}

std::string TQDConnection::FormatDateTime(foundation::TDateTime date)
{
    return FormatDateISO(date);
}

std::string TQDConnection::FormatDate(foundation::TDateTime date)
{
    return FormatDateTime(foundation::DateOf(date));
}

std::string TQDConnection::FormatTime(foundation::TDateTime date)
{
    return foundation::DateTimeToISO8601Text(foundation::TimeOf(date));
}

std::string TQDConnection::Quote(const std::string& value)
{
    return QuoteValue(value);
}

// Gives the same result as Quote, outer quotes included, so the caller must not add a second pair.
std::string TQDConnection::EscapeString(const std::string& value)
{
    return QuoteValue(value);
}

std::string TQDConnection::EncodeString(const std::string&)
{
    throw EQDConnection("EncodeString non implementé en V9 pour ce type de connexion");
}

bool TQDConnection::ExecSQLScript(const std::vector<std::string>&)
{
    throw foundation::Error("A remettre en V9");
}

void TQDConnection::EmptyTable(const std::string& nomTable, const std::string& whereClause,
                               const std::vector<Value>& params)
{
    data::EmptyTable(*this, nomTable, whereClause, params);
}

// Opening depends on the text alone, whatever AutoOpen says. A statement such as UPDATE comes back
// with its values loaded but not run, and running it is left to the caller.
std::unique_ptr<TQDQuery> CreateQuery(TQDConnection& connection, const std::string& sql,
                                      const std::vector<Value>& params)
{
    auto query = std::make_unique<TQDQuery>();
    query->SetConnection(&connection);
    query->SetSQL(sql);
    query->LoadParams(params);
    if (StartsWithSelect(sql)) {
        query->Open();
    }
    return query;
}

// The clause goes at the very end of the text, after a separating blank, so the text must not
// already carry a limit or a closing semicolon. No values are passed on, so the text should hold
// no placeholders.
std::unique_ptr<TQDQuery> CreateQueryLimit(TQDConnection& connection, const std::string& sql, int limitStart,
                                           int limitLength)
{
    return CreateQuery(connection, sql + " " + connection.QDStatement().Limit(limitStart, limitLength));
}

std::unique_ptr<TQDVue> CreateViewLimit(TQDConnection& connection, const std::string& sql, int limitStart,
                                        int limitLength)
{
    return CreateView(connection, sql + " " + connection.QDStatement().Limit(limitStart, limitLength));
}

std::shared_ptr<TQDCustomDataSet> TQDConnection::CreateDatasetTable(const std::string& tableName,
                                                                    const std::string& where,
                                                                    const std::vector<Value>& params)
{
    return CreateTable(*this, tableName, where, params);
}

std::unique_ptr<TQDCustomDataSet> TQDConnection::CreateDatasetView(const std::string& tableName,
                                                                   const std::string& where,
                                                                   const std::vector<Value>& params)
{
    return CreateViewTable(*this, tableName, where, params);
}

// Follows the SELECT test of CreateQuery, whereas the table and view counterparts above follow
// AutoOpen.
std::unique_ptr<TQDCustomDataSet> TQDConnection::CreateDatasetQuery(const std::string& sql,
                                                                    const std::vector<Value>& params)
{
    return CreateQuery(*this, sql, params);
}

std::shared_ptr<TQDTable> CreateTable(TQDConnection& connection, const std::string& tableName,
                                      const std::string& where, const std::vector<Value>& params)
{
    const foundation::TLogScope scope(foundation::TArdelaLogManager::Instance(),
                                      "TQDConnection.CreateTable TableName=\"" + tableName + "\" Where=\"" +
                                          where + "\"");
    // Called only for its check: a connection without a REST client raises here, before any table
    // is created.
    Rest(connection);
    // a handler on OnCreateTable may hand a table of its own kind, which must still be a TQDTable
    auto table = std::dynamic_pointer_cast<TQDTable>(connection.CreateIQDTable(tableName));
    if (!table) {
        foundation::RaiseNotOfClass(typeid(TQDTable));
    }
    // Repeated even though CreateIQDTable already binds its table, because one handed over by an
    // OnCreateTable handler may not be bound to this connection.
    table->SetConnection(&connection);
    // Without a name the table is returned bound but closed, and the condition and its values are
    // ignored.
    if (tableName.empty()) {
        return table;
    }
    table->SetTableName(tableName);
    table->SetWhereClause(where);
    try {
        table->LoadParams(params);
        if (connection.AutoOpen) {
            table->Open();
        }
    } catch (const foundation::Error& e) {
        // Keeps the error code and appends the SQL the table had built, so the failing statement
        // can be seen. Exceptions that are not foundation::Error pass through unchanged.
        throw foundation::Error(std::string(e.what()) + "(" + table->SQL() + ")", e.code());
    }
    return table;
}

std::unique_ptr<TQDVue> CreateView(TQDConnection& connection, const std::string& sql,
                                   const std::vector<Value>& params)
{
    auto view = std::make_unique<TQDVue>();
    try {
        view->SetConnection(&connection);
        view->SetSQL(sql);
        view->LoadParams(params);
        if (connection.AutoOpen) {
            view->Open();
            if (view->FieldCount() == 0) {
                // Thrown inside the try on purpose or not, it has an effect to know: the handler
                // below wraps this message too, so callers receive it after the "Erreur dans
                // TQDConnection.CreateView" heading.
                throw foundation::Error("Aucun champs, SQL : " + sql);
            }
        }
    } catch (const std::exception& e) {
        // Catches every standard exception, more than CreateTable does, but passes on only the
        // message: an error code carried by the original is not kept.
        throw foundation::Error("Erreur dans TQDConnection.CreateView\rSQL = \"" + sql +
                                "\"\rErreur : " + e.what() + "\rErreur mORMot : ");
    }
    return view;
}

std::unique_ptr<TQDQuery> CreateQueryFile(TQDConnection& connection, const std::string& fileName,
                                          const std::vector<Value>& params)
{
    return CreateQuery(connection, connection.SQLFromFile(fileName), params);
}

std::unique_ptr<TQDVue> CreateViewFile(TQDConnection& connection, const std::string& fileName,
                                       const std::vector<Value>& params)
{
    return CreateView(connection, connection.SQLFromFile(fileName), params);
}

// Replaces the text only. The connection serves to read the file; the query is neither bound to
// it, nor given values, nor opened.
void LoadQueryFile(TQDConnection& connection, TQDQuery& query, const std::string& fileName)
{
    query.SetSQL(connection.SQLFromFile(fileName));
}

// The table name is quoted by the dialect, while the condition is inserted as written, without the
// word WHERE, which is added here when the condition is not empty.
std::unique_ptr<TQDVue> CreateViewTable(TQDConnection& connection, const std::string& tableName,
                                        const std::string& where, const std::vector<Value>& params)
{
    return CreateView(connection,
                      "SELECT * FROM " + connection.QuoteTableName(tableName) +
                          (where.empty() ? "" : " WHERE " + where),
                      params);
}

// Fields and table name are inserted as written, unlike in CreateViewTable, so they may hold
// expressions, aliases or joins, and any quoting is up to the caller. For example "ID,Nom",
// "Client" and "ID=:id" give "SELECT ID,Nom FROM Client WHERE ID=:id".
std::unique_ptr<TQDVue> CreateViewField(TQDConnection& connection, const std::string& fields,
                                        const std::string& tableName, const std::string& where,
                                        const std::vector<Value>& params)
{
    return CreateView(connection,
                      "SELECT " + fields + " FROM " + tableName + (where.empty() ? "" : " WHERE " + where),
                      params);
}

void StringsFromSql(TQDConnection& connection, const std::string& sql, const std::vector<Value>& params,
                    std::vector<std::string>& strings)
{
    auto view = OpenedView(connection, sql, params);
    if (view->FieldCount() == 0) {
        return;
    }
    for (int r = 0; r < view->RecordCount(); ++r) {
        strings.push_back(view->CellAt(r, 0).ToText());
    }
}

void StringsLookupFomSql(TQDConnection& connection, const std::string& sql, const std::vector<Value>& params,
                         std::vector<std::pair<std::string, std::int64_t>>& strings)
{
    auto view = OpenedView(connection, sql, params);
    if (view->FieldCount() < 2) {
        return;
    }
    for (int r = 0; r < view->RecordCount(); ++r) {
        // The columns change places: a row (7, "Paris") becomes the pair ("Paris", 7). A first
        // column that cannot be read as an integer gives 0.
        strings.emplace_back(view->CellAt(r, 1).ToText(), view->CellAt(r, 0).ToInt64Or(0));
    }
}

// For example l'eau becomes 'l''eau', and an empty text becomes '' so that it is still a valid SQL
// literal.
std::string QuoteValue(const std::string& value)
{
    std::string quoted = "'";
    for (char c : value) {
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    }
    return quoted + "'";
}

// With quoting, the items a and l'b give 'a','l''b'. The parentheses are left to the caller, and
// so is the empty list, which gives an empty text.
std::string StringsToIN(const std::vector<std::string>& list, bool escapeString)
{
    std::string text;
    for (const auto& item : list) {
        text += (text.empty() ? "" : ",") + (escapeString ? QuoteValue(item) : item);
    }
    return text;
}

std::string FormatDateISO(foundation::TDateTime date)
{
    return date.IsNoDate() ? std::string() : foundation::DateToISO8601(date);
}

namespace {

// Common end of all the deletions here. An empty list is not a special case: a batch without any
// deletion is still sent.
void DeleteIDs(IOrmConnection& connection, const ClassDescriptor& table, const std::vector<TID>& ids)
{
    TSQLRest& rest = Rest(connection);
    TSQLBatch batch(rest, table, BatchTransactionParLigne(rest, ids.size()));
    for (const TID id : ids) {
        batch.Delete(id);
    }
    rest.BatchSend(batch);
}

// Fetches the ID column alone and collects all the IDs before the first deletion is queued. An
// empty condition selects the whole table, so refusing it is the task of the callers.
void DeleteRows(IOrmConnection& connection, const ClassDescriptor& table, const std::string& where)
{
    std::vector<TID> ids;
    for (const auto& row : Rest(connection).RetrieveList(table, where, {}, "ID")) {
        ids.push_back(row->ID);
    }
    DeleteIDs(connection, table, ids);
}

} // namespace

void EmptyTable(IOrmConnection& connection, const std::string& nomTable, const std::string& whereClause,
                const std::vector<Value>& params)
{
    const ClassDescriptor& table = TableOfModel(connection, nomTable);
    // A condition made only of blanks counts as empty. The table was looked up first, so an
    // unknown name is reported even when the condition is missing as well.
    if (IsTrimmedEmpty(whereClause)) {
        throw EQDConnection("EmptyTable de " + nomTable +
                            " sans condition : suppression de toutes les lignes refusée");
    }
    DeleteRows(connection, table, connection.PrepareSQL(whereClause, params));
}

// Passes the empty condition straight to DeleteRows, bypassing the refusal in EmptyTable; this is
// the explicit way to clear a table.
void EmptyWholeTable(IOrmConnection& connection, const std::string& nomTable)
{
    DeleteRows(connection, TableOfModel(connection, nomTable), {});
}

void DeleteRowsByID(IOrmConnection& connection, const std::string& nomTable, const std::vector<TID>& ids)
{
    DeleteIDs(connection, TableOfModel(connection, nomTable), ids);
}

namespace {

// Adds an update of these columns alone for every row of the condition; false when none matched.
bool AddUpdates(IOrmConnection& connection, TSQLBatch& batch, const std::string& tableName,
                const ClassDescriptor& table, const std::vector<Value>& paramsORM,
                const std::string& whereORM, TDataRow values)
{
    const auto& props = TSQLRecordProperties::Of(table);
    std::string columns = "ID";
    std::vector<std::string> names;
    for (const auto& [name, value] : values) {
        // Every column is checked before anything is read or queued, so a wrong name leaves the
        // batch untouched.
        if (!props.Find(name)) {
            throw EQDConnection("Colonne " + name + " non trouvée dans la table " + tableName);
        }
        columns += "," + name;
        names.push_back(name);
    }
    // ID is read along with the columns but kept out of names: for Nom and Ville the columns are
    // "ID,Nom,Ville" and names holds Nom and Ville. That keeps ID out of the list of columns to
    // update.
    auto rows = Rest(connection).RetrieveList(table, connection.PrepareSQL(whereORM, paramsORM), {}, columns);
    if (rows.empty() || names.empty()) {
        return false;
    }
    // The ID slot is added last so that values.back() reaches it in the loop. For rows 4 and 9,
    // the same new values are applied with ID 4, then with ID 9, so each record keeps its own
    // identity. The list is a copy, so the caller's data does not change.
    values.emplace_back("ID", Value::Null());
    for (auto& row : rows) {
        values.back().second = Value(row->ID);
        TUtilSynopse::RowToSQLRecord(values, *row);
        batch.Update(*row, names);
    }
    return true;
}

} // namespace

// Only fills the batch; the caller must send it. The condition is evaluated at the time of the
// call, by reading the rows. The model lookup is repeated here instead of using TableOfModel
// because the error message differs.
bool UpdateTableBatch(IOrmConnection& connection, TSQLBatch& batch, const std::string& tableName,
                      const std::vector<Value>& paramsORM, const std::string& whereORM,
                      const Value& fieldValue, const std::string& fieldName)
{
    const TSQLModel* model = connection.TableModel();
    const int index = model ? model->GetTableIndex(tableName) : -1;
    if (index < 0) {
        throw EQDConnection("La table \"" + tableName + "\" n'existe pas dans le modèle");
    }
    return AddUpdates(connection, batch, tableName, model->Props(static_cast<std::size_t>(index)).Table(),
                      paramsORM, whereORM, {{fieldName, fieldValue}});
}

bool UpdateTableORM(IOrmConnection& connection, const std::string& tableName,
                    const foundation::TVariantList& fields, const std::vector<Value>& paramsORM,
                    const std::string& whereORM)
{
    const ClassDescriptor& table = TableOfModel(connection, tableName);
    TSQLRest& rest = Rest(connection);
    TDataRow values;
    for (int i = 0; i < fields.Count(); ++i) {
        values.emplace_back(fields.GetName(i), fields.GetFromIndex(i));
    }
    // every row in one transaction: all of them change or none
    TSQLBatch batch(rest, table, BatchTransactionParLigne(rest, std::numeric_limits<std::size_t>::max()));
    // With no matching row or no column given, the batch is dropped unsent. An unknown column
    // raises from here, also before anything is sent.
    if (!AddUpdates(connection, batch, tableName, table, paramsORM, whereORM, std::move(values))) {
        return false;
    }
    rest.BatchSend(batch);
    return true;
}

} // namespace ardela::data
