#pragma once

#include "data/connection/qd_query.h"
#include "data/connection/qd_vue.h"
#include "foundation/core/value.h"
#include "foundation/core/variant_list.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ardela::data {

class IOrmConnection;
class TQDConnection;
class TSQLBatch;

// The datasets and value queries that screens and engines ask of a connection. SQL texts take
// their ":name" values in order, always written as values, never as SQL text.

// Opened when the text starts with SELECT (blanks and case ignored).
std::unique_ptr<TQDQuery> CreateQuery(TQDConnection& connection, const std::string& sql,
                                      const std::vector<foundation::Value>& params = {});
// The connection's CreateIQDTable table (its OnCreateTable handler first), bound to it; with a
// name it takes the condition and its values and opens when the connection's AutoOpen says so.
// A failure adds "(" + its SQL + ")" to the message.
std::shared_ptr<TQDTable> CreateTable(TQDConnection& connection, const std::string& tableName,
                                      const std::string& where = {},
                                      const std::vector<foundation::Value>& params = {});
// Opened when AutoOpen; any failure is raised as "Erreur dans TQDConnection.CreateView" with the
// SQL and the message, an answer without column as "Aucun champs, SQL : %s".
std::unique_ptr<TQDVue> CreateView(TQDConnection& connection, const std::string& sql,
                                   const std::vector<foundation::Value>& params = {});
std::unique_ptr<TQDVue> CreateViewTable(TQDConnection& connection, const std::string& tableName,
                                        const std::string& where = {},
                                        const std::vector<foundation::Value>& params = {});
// The text followed by the dialect's limit clause.
std::unique_ptr<TQDQuery> CreateQueryLimit(TQDConnection& connection, const std::string& sql, int limitStart,
                                           int limitLength);
std::unique_ptr<TQDVue> CreateViewLimit(TQDConnection& connection, const std::string& sql, int limitStart,
                                        int limitLength);
std::unique_ptr<TQDVue> CreateViewField(TQDConnection& connection, const std::string& fields,
                                        const std::string& tableName, const std::string& where = {},
                                        const std::vector<foundation::Value>& params = {});

// The same on the text of an SQL file (`TQDConnectionCustom::SQLFromFile`).
std::unique_ptr<TQDQuery> CreateQueryFile(TQDConnection& connection, const std::string& fileName,
                                          const std::vector<foundation::Value>& params = {});
std::unique_ptr<TQDVue> CreateViewFile(TQDConnection& connection, const std::string& fileName,
                                       const std::vector<foundation::Value>& params = {});
// The file's text becomes the query's SQL.
void LoadQueryFile(TQDConnection& connection, TQDQuery& query, const std::string& fileName);

// The text of the first column of every row, appended.
void StringsFromSql(TQDConnection& connection, const std::string& sql,
                    const std::vector<foundation::Value>& params, std::vector<std::string>& strings);
// With two columns or more: the second column's text with the first column's integer (an ID
// and its label), appended; nothing with fewer columns.
void StringsLookupFomSql(TQDConnection& connection, const std::string& sql,
                         const std::vector<foundation::Value>& params,
                         std::vector<std::pair<std::string, std::int64_t>>& strings);
// The items joined by ",", each quoted when asked: the contents of an IN ( ) list.
std::string StringsToIN(const std::vector<std::string>& list, bool escapeString);
// Between single quotes, inner single quotes doubled.
std::string QuoteValue(const std::string& value);
// The date as ten characters "yyyy-mm-dd"; empty for 0.
std::string FormatDateISO(foundation::TDateTime date);

// The whole-table operations go through the ORM role alone.

// Deletes the rows of the condition through the ORM (cascades included). An empty condition is
// refused: it would empty the whole table. Raises "Table %s non trouvée" for a table the model
// lacks.
void EmptyTable(IOrmConnection& connection, const std::string& nomTable, const std::string& whereClause,
                const std::vector<foundation::Value>& params = {});
// Deletes every row of the table, when that is what the caller means.
void EmptyWholeTable(IOrmConnection& connection, const std::string& nomTable);
// Deletes the rows of these IDs in one batch (cascades included).
void DeleteRowsByID(IOrmConnection& connection, const std::string& nomTable, const std::vector<TID>& ids);
// Adds to the batch (of that table) an update of the column alone for every row of the
// condition; false when no row matched. Raises "La table \"%s\" n'existe pas dans le modèle".
bool UpdateTableBatch(IOrmConnection& connection, TSQLBatch& batch, const std::string& tableName,
                      const std::vector<foundation::Value>& paramsORM, const std::string& whereORM,
                      const foundation::Value& fieldValue, const std::string& fieldName);
// Sets the columns to the values in the rows of the condition, in one batch; false when no row
// matched (nothing is written then). A refused batch raises.
bool UpdateTableORM(IOrmConnection& connection, const std::string& tableName,
                    const foundation::TVariantList& fields, const std::vector<foundation::Value>& paramsORM,
                    const std::string& whereORM);

} // namespace ardela::data
