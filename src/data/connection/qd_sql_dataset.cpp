/*
 * Runs an SQL text through an ORM connection and keeps the answer as the rows of a dataset.
 * SetConnection and SetSQL come first: the text yields the parameters, PreparedSQL writes their
 * values back into it, and LoadAnswer sends the result to the client that ReadClient picks, either
 * the local replica's or the connection's. What needs the server goes through Connection() or
 * Orm(), which raise until a REST client exists. Table names in the SQL are matched to the model,
 * which lets ToObj turn the current row into a record.
 */
#include "data/connection/qd_sql_dataset.h"

#include "data/connection/orm_connection.h"
#include "data/connection/qd_connection_custom.h"
#include "data/csv/export_csv.h"
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_model.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/util_synopse.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace ardela::data {

namespace {

// What the client last reported: the status of the HTTP kind's last answer; the in-process kind
// keeps none.
std::string LastErrorOf(const TSQLRest& client)
{
    const auto* http = dynamic_cast<const TSQLRestHttp*>(&client);
    return http ? std::to_string(http->LastErrorCode()) : std::string();
}

bool IsWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A FROM clause listing tables with commas ("FROM A a, B"): the tables after the first are not
// among the names found after FROM and JOIN, so such a text is not known to read kept tables only.
bool HasTableList(const std::string& sql)
{
    // Words that end the table list at depth 0. Without ORDER, the comma in "FROM A ORDER BY x, y"
    // would pass for a second table.
    static constexpr std::array<std::string_view, 11> kEnd = {
        "WHERE", "GROUP", "ORDER", "LIMIT", "HAVING", "UNION", "EXCEPT", "INTERSECT", "JOIN", "ON", "WINDOW"};
    const std::string upper = foundation::Majuscule(sql);
    for (std::size_t from = upper.find("FROM"); from != std::string::npos;
         from = upper.find("FROM", from + 4)) {
        // FROM must stand alone: in DATE_FROM or FROMAGE the same four letters are part of a
        // longer name.
        const bool word = (from == 0 || !IsWordChar(upper[from - 1])) &&
                          (from + 4 == upper.size() || !IsWordChar(upper[from + 4]));
        if (!word) {
            continue;
        }
        int depth = 0;
        for (std::size_t at = from + 4; at < upper.size(); ++at) {
            const char c = upper[at];
            // Commas inside parentheses belong to a subquery or a call and are skipped; a
            // subquery's own FROM gets its turn in the outer loop. A ")" at depth 0 closes the
            // subquery that holds this FROM.
            if (c == '(') {
                ++depth;
            } else if (c == ')' && depth-- == 0) {
                break;
            } else if (c == ',' && depth == 0) {
                return true;
            } else if (depth == 0 && IsWordChar(c) && !IsWordChar(upper[at - 1])) {
                std::size_t end = at;
                while (end < upper.size() && IsWordChar(upper[end])) {
                    ++end;
                }
                if (std::find(kEnd.begin(), kEnd.end(), std::string_view(upper).substr(at, end - at)) !=
                    kEnd.end()) {
                    break;
                }
                at = end - 1;
            }
        }
    }
    return false;
}

} // namespace

using foundation::Value;

bool IsTrimmedEmpty(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool TQDSQLDataSet::AllerA(const std::string& champ, const Value& valeur)
{
    return LocateIgnoringCase(champ, valeur);
}

void TQDSQLDataSet::SaveToCSV(const std::string& fichierCSV, const TEncodingCSV* format)
{
    TQDConnectionCustom::DataSetToCSV(*this, fichierCSV, ';', OnFieldNameWrite, format);
}

TDBFileProvider& TQDSQLDataSet::GetFileProvider() const
{
    return Connection().FileProvider();
}

TQDConnectionCustom* TQDSQLDataSet::GetConnection() const
{
    return connection_;
}

// Only an ORM connection (or none).
void TQDSQLDataSet::SetConnection(TQDConnectionCustom* connection)
{
    // Both pointers must change together: CheckConnected tests orm_ alone, after which
    // Connection() dereferences connection_.
    orm_ = OrmRoleOf(connection);
    connection_ = connection;
}

void TQDSQLDataSet::CheckConnected() const
{
    if (!orm_ || !orm_->RestClient()) {
        throw EQDConnection("La connexion n'est pas définie");
    }
}

TQDConnectionCustom& TQDSQLDataSet::Connection() const
{
    CheckConnected();
    return *connection_;
}

IOrmConnection& TQDSQLDataSet::Orm() const
{
    CheckConnected();
    return *orm_;
}

const TSQLModel* TQDSQLDataSet::ConnectionModel() const
{
    return orm_ ? orm_->TableModel() : nullptr;
}

void TQDSQLDataSet::SetSQL(const std::string& sql)
{
    Close();
    sql_ = sql;
    // ParseParams fills a new list, so values given to the earlier parameters are lost even when
    // the same text is set again, and references obtained from Param no longer hold.
    TQDParams params;
    IOrmConnection::ParseParams(sql, params);
    params_ = std::move(params);
}

TQDParam& TQDSQLDataSet::Param(const std::string& name)
{
    for (auto& param : params_) {
        if (foundation::SameText(param.Name, name)) {
            return param;
        }
    }
    throw EQDConnection("Paramètre " + name + " non trouvé");
}

void TQDSQLDataSet::LoadParams(const std::vector<Value>& values)
{
    Connection().LoadParams(values, params_);
}

std::string TQDSQLDataSet::PreparedSQL() const
{
    std::string sql = IOrmConnection::ParamsToSQL(sql_, params_);
    // Blank text becomes empty, which LoadAnswer tests to leave without a request.
    return IsTrimmedEmpty(sql) ? std::string() : sql;
}

TSQLRest& TQDSQLDataSet::ReadClient() const
{
    IOrmConnection& connection = Orm();
    TSQLRest* replica = connection.ReplicaClient();
    // Each doubt falls back to the connection's client: no replica, a comma list whose later
    // tables would go unnoticed, or a name outside the model. "FROM A JOIN B" reads the replica
    // only if ReplicaKeeps accepts A and B together.
    if (!replica || HasTableList(SQL())) {
        return *connection.RestClient();
    }
    std::vector<const ClassDescriptor*> tables;
    for (const std::string& name : TableNamesOfSQL(SQL())) {
        const ClassDescriptor* table = ModelTable(name);
        if (!table) {
            return *connection.RestClient();
        }
        tables.push_back(table);
    }
    return connection.ReplicaKeeps(tables) ? *replica : *connection.RestClient();
}

const ClassDescriptor* TQDSQLDataSet::TableClass() const
{
    return ModelTable(TableNameOfSQL(sql_));
}

const ClassDescriptor* TQDSQLDataSet::ModelTable(const std::string& tableName) const
{
    const TSQLModel* model = Orm().TableModel();
    if (!model) {
        return nullptr;
    }
    const int index = model->GetTableIndex(tableName);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return index < 0 ? nullptr : &model->Props(static_cast<std::size_t>(index)).Table();
}

std::unique_ptr<TSQLRecord> TQDSQLDataSet::ToObj(const ClassDescriptor* recordType) const
{
    CheckActive();
    // During an insert the record being entered may have no row index yet, so a negative
    // CurrentRow is accepted in that state only.
    if (State() != TDataSetState::dsInsert && CurrentRow() < 0) {
        return nullptr;
    }
    const ClassDescriptor* table = recordType ? recordType : TableClass();
    if (!table) {
        throw EQDConnection("Table " + TableNameOfSQL(sql_) + " non trouvée");
    }
    return TUtilSynopse::RowToSQLRecord(CurrentDataRow(), *table);
}

TDataRow TQDSQLDataSet::CurrentDataRow() const
{
    TDataRow row;
    for (int f = 0; f < FieldCount(); ++f) {
        row.emplace_back(FieldDefs()[static_cast<std::size_t>(f)].Name, Cell(f));
    }
    return row;
}

void TQDSQLDataSet::LoadAnswer(const std::function<TQDFieldDef(const TQDFieldDef& answerColumn)>& fieldOf,
                               bool structureOnly)
{
    // The old fields and rows go first, so a blank text or a failed request leaves the dataset
    // without either.
    Rows().TruncateFields(0);
    Rows().Clear();
    const std::string sql = PreparedSQL();
    if (sql.empty()) {
        return;
    }
    TSQLRest& client = ReadClient();
    const std::string json = client.ExecuteJson(structureOnly ? sql + " LIMIT 1" : sql, false);
    if (json.empty()) {
        throw EQDConnection("GetTableJSON " + LastErrorOf(client));
    }
    TQDAnswer answer = ReadAnswer(json);
    if (structureOnly) {
        answer.Rows.clear();
    }
    std::vector<bool> dates;
    for (const auto& column : answer.Columns) {
        Rows().AddField(fieldOf(column));
        // The family is read from the field that fieldOf returned, not from the answer's column,
        // since fieldOf may give another type.
        dates.push_back(FamilyOf(Rows().Fields().back().DataType) == TFieldFamily::DateTime);
    }
    Rows().Reserve(static_cast<int>(answer.Rows.size()));
    for (auto& row : answer.Rows) {
        for (std::size_t f = 0; f < row.size(); ++f) {
            // Indexing dates by cell position relies on rows no wider than the column list. A
            // numeric 0 under a date field becomes Null, while 0 in a quantity field stays 0.
            if (dates[f] && row[f].IsNumber() && row[f].ToDouble() == 0) {
                row[f] = Value::Null();
            }
        }
        Rows().AppendRow(std::move(row));
    }
}

} // namespace ardela::data
