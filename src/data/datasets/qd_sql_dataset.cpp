/*
 * Runs a SQL text with parameters over an ORM connection and loads the answer into the dataset's
 * rows. SetSQL closes the dataset and rebuilds the parameter list, Param and LoadParams fill it,
 * and PreparedSQL puts the values into the text that LoadAnswer sends. Whatever needs the
 * connection goes through Connection(), which throws when there is no connection or it has no
 * client. The table named in the SQL also selects the record class used by ToObj.
 */
#include "data/datasets/qd_sql_dataset.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_exceptions.h"
#include "data/csv/export_csv.h"
#include "data/orm/sql_model.h"
#include "data/orm/util_synopse.h"
#include "foundation/text/text_case.h"

namespace ardela::data {

using foundation::Value;

bool IsTrimmedEmpty(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool TQDSQLDataSet::AllerA(const std::string& champ, const Value& valeur)
{
    return LocateIgnoringCase(champ, valeur);
}

void TQDSQLDataSet::SaveToCSV(const std::string& fichierCSV)
{
    SaveDataSetToCSV(*this, fichierCSV);
}

TQDConnectionCustom* TQDSQLDataSet::GetConnection() const
{
    return connection_;
}

// Only an ORM connection (or none).
void TQDSQLDataSet::SetConnection(TQDConnectionCustom* connection)
{
    // The cast of a null pointer is null, so passing null clears the connection. Another
    // connection type throws before connection_ is changed.
    auto* orm = dynamic_cast<TQDConnection*>(connection);
    if (connection && !orm) {
        throw EQDConnection("Un ensemble de données SQL demande une connexion TQDConnection");
    }
    connection_ = orm;
}

TQDConnection& TQDSQLDataSet::Connection() const
{
    if (!connection_ || !connection_->RestClient()) {
        throw EQDConnection("La connexion n'est pas définie");
    }
    return *connection_;
}

void TQDSQLDataSet::SetSQL(const std::string& sql)
{
    Close();
    sql_ = sql;
    // Parsed into a fresh list, so values set for the previous SQL are not carried over.
    TQDParams params;
    TQDConnection::ParseParams(sql, params);
    params_ = std::move(params);
}

TQDParam& TQDSQLDataSet::Param(const std::string& name)
{
    for (auto& param : params_) {
        // The first match is returned as a reference into params_, valid only until SetSQL
        // replaces the list.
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
    std::string sql = TQDConnection::ParamsToSQL(sql_, params_);
    // Blank text becomes an empty string, so that LoadAnswer can test for it with empty().
    return IsTrimmedEmpty(sql) ? std::string() : sql;
}

TSQLRest& TQDSQLDataSet::ReadClient() const
{
    return *Connection().RestClient();
}

const ClassDescriptor* TQDSQLDataSet::TableClass() const
{
    return ModelTable(TableNameOfSQL(sql_));
}

const ClassDescriptor* TQDSQLDataSet::ModelTable(const std::string& tableName) const
{
    const TQDConnection& connection = Connection();
    // No model and an unknown table both give null, but a missing connection has already thrown
    // above.
    if (!connection.Model) {
        return nullptr;
    }
    const int index = connection.Model->GetTableIndex(tableName);
    return index < 0 ? nullptr : &connection.Model->Props(static_cast<std::size_t>(index)).Table();
}

std::unique_ptr<TSQLRecord> TQDSQLDataSet::ToObj(const ClassDescriptor* recordType) const
{
    CheckActive();
    // A row being inserted has values before it has a row number, so only the other states need a
    // current row.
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
    // TruncateFields(0) keeps the number of rows, so Clear must follow to drop them. Both run
    // before the SQL is tested, so a blank SQL leaves neither fields nor rows.
    Rows().TruncateFields(0);
    Rows().Clear();
    const std::string sql = PreparedSQL();
    if (sql.empty()) {
        return;
    }
    // For the structure alone, only the answer's columns are used; the row that LIMIT 1 lets
    // through is dropped below.
    TQDAnswer answer = ReadAnswer(ReadClient().ExecuteJson(structureOnly ? sql + " LIMIT 1" : sql, false));
    if (structureOnly) {
        answer.Rows.clear();
    }
    std::vector<bool> dates;
    for (const auto& column : answer.Columns) {
        Rows().AddField(fieldOf(column));
        // Read back from the table, since fieldOf may choose another type than the answer's column
        // had.
        dates.push_back(FamilyOf(Rows().Fields().back().DataType) == TFieldFamily::DateTime);
    }
    Rows().Reserve(static_cast<int>(answer.Rows.size()));
    for (auto& row : answer.Rows) {
        for (std::size_t f = 0; f < row.size(); ++f) {
            // A numeric 0 in a date field stands for no date. It is replaced before AppendRow
            // converts the cells: 0 becomes Null, while 45000.5 goes on to the conversion.
            if (dates[f] && row[f].IsNumber() && row[f].ToDouble() == 0) {
                row[f] = Value::Null();
            }
        }
        Rows().AppendRow(std::move(row));
    }
}

} // namespace ardela::data
