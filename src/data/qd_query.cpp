/*
 * Runs a SELECT through a connection's REST engine and keeps the rows as an editable dataset.
 * SetSQL finds the parameters, InternalOpen writes them into the SQL and loads the answer, and
 * posting or deleting goes through the ORM record of the table named in the SQL, so writing needs
 * a model that knows that table. The table variant builds its SQL from a name and two clauses, and
 * each change to one of them rebuilds it through SetSQL.
 */
#include "data/qd_query.h"

#include "data/export_csv.h"
#include "data/qd_answer.h"
#include "data/qd_connection.h"
#include "data/qd_exceptions.h"
#include "data/sql_model.h"
#include "data/util_synopse.h"
#include "foundation/same_text.h"

#include <fstream>

namespace ardela::data {

using foundation::Value;

namespace {

bool IsTrimmedEmpty(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

// Null is accepted and detaches the query. Another kind of connection raises before the
// assignment, so the former one stays.
void TQDQuery::SetConnection(TQDConnectionCustom* connection)
{
    auto* orm = dynamic_cast<TQDConnection*>(connection);
    if (connection && !orm)
        throw EQDConnection("Une requête demande une connexion TQDConnection");
    FConnection = orm;
}

TQDConnectionCustom* TQDQuery::GetConnection() const
{
    return FConnection;
}

// The common check for an open connection: raises both when none is set and when it has no engine
// yet.
TQDConnection& TQDQuery::Connection() const
{
    if (!FConnection || !FConnection->RestClient())
        throw EQDConnection("La connexion n'est pas définie");
    return *FConnection;
}

// Closes the dataset and replaces the parameter list, so values given for the former SQL are lost
// and must be given again.
void TQDQuery::SetSQL(const std::string& sql)
{
    Close();
    FSQL = sql;
    TQDParams params;
    TQDConnection::ParseParams(sql, params);
    FParams = std::move(params);
}

void TQDQuery::LoadParams(const std::vector<Value>& values)
{
    Connection().LoadParams(values, FParams);
}

TQDParam& TQDQuery::ParamByName(const std::string& name)
{
    for (auto& param : FParams) {
        if (foundation::SameText(param.Name, name))
            return param;
    }
    throw EQDConnection("Paramètre " + name + " non trouvé");
}

// Blank SQL returns before the connection is checked, so it needs none. The error quotes FSQL with
// its placeholders, which keeps the parameter values out of the message.
void TQDQuery::ExecSQL()
{
    const std::string sql = TQDConnection::ParamsToSQL(FSQL, FParams);
    if (IsTrimmedEmpty(sql))
        return;
    if (!Connection().QDStatement().ExecSQL(sql))
        throw EQDConnection("Statement error : " + FSQL);
}

// Null when the connection has no model or the model lacks the table: reading then goes on with
// the answer's own column types, while writing raises.
const ClassDescriptor* TQDQuery::TableClass() const
{
    const TQDConnection& connection = Connection();
    if (!connection.Model)
        return nullptr;
    const int index = connection.Model->GetTableIndex(TableNameOfSQL(FSQL));
    return index < 0 ? nullptr : &connection.Model->Props(static_cast<std::size_t>(index)).Table();
}

const ClassDescriptor& TQDQuery::TableClassForWrite() const
{
    const auto* table = TableClass();
    if (!table)
        throw EQDConnection("Table " + TableNameOfSQL(FSQL) + " non trouvée");
    return *table;
}

// Old fields and rows go first, so blank SQL leaves a dataset with neither.
void TQDQuery::InternalOpen()
{
    Rows().TruncateFields(0);
    Rows().Clear();
    const std::string sql = TQDConnection::ParamsToSQL(FSQL, FParams);
    if (IsTrimmedEmpty(sql))
        return;
    TQDAnswer answer = ReadAnswer(Connection().RestClient()->ExecuteJson(sql, false));
    const auto* table = TableClass();
    const TSQLRecordProperties* props = table ? &TSQLRecordProperties::Of(*table) : nullptr;
    // The definition is replaced inside answer.Columns, not in a copy, because the date test below
    // reads the type from there. A column the ORM knows takes its declared type, ID becomes a
    // large integer, and others keep the type read from the answer.
    for (auto& column : answer.Columns) {
        const TSQLColumn* orm = props ? props->Find(column.Name) : nullptr;
        if (orm)
            column = FieldDefOfColumn(*orm);
        else if (props && foundation::SameText(column.Name, "ID"))
            column = TQDFieldDef{column.Name, TFieldType::ftLargeint, 0};
        Rows().AddField(column);
    }
    Rows().Reserve(static_cast<int>(answer.Rows.size()));
    for (auto& row : answer.Rows) {
        // Dates are "no date" at 0, so a stored 0 is no date; other zeros are values.
        for (std::size_t f = 0; f < row.size(); ++f) {
            const bool date = FamilyOf(answer.Columns[f].DataType) == TFieldFamily::DateTime;
            if (date && row[f].IsNumber() && row[f].ToDouble() == 0)
                row[f] = Value::Null();
        }
        Rows().AppendRow(std::move(row));
    }
}

// Always throws, so code after a catch that calls it runs only on success.
void TQDQuery::Refused(const std::exception& error)
{
    FLastError = error.what();
    throw EUtil_DB_SQL_Exception(FLastError.empty() ? "Erreur lors de la mise à jour des données"
                                                    : FLastError);
}

// Builds a record from the row, writes it, then copies the record's values back into the row. An
// update names only the non-blob columns present in the dataset, so columns the query did not
// select are not sent.
void TQDQuery::InternalPost(bool inserting, std::vector<Value>& row)
{
    const ClassDescriptor& table = TableClassForWrite();
    const auto& props = TSQLRecordProperties::Of(table);
    TDataRow data;
    std::vector<std::string> columns;
    for (std::size_t f = 0; f < row.size(); ++f) {
        const auto& name = FieldDefs()[f].Name;
        data.emplace_back(name, row[f]);
        if (const auto* column = props.Find(name); column && !column->IsBlob())
            columns.push_back(column->Name());
    }
    FLastError.clear();
    std::unique_ptr<TSQLRecord> record;
    try {
        record = TUtilSynopse::RowToSQLRecord(data, table);
        TSQLRest& rest = *Connection().RestClient();
        // The last argument tells whether the row came with its own ID.
        if (inserting)
            FInsertedID = rest.Add(*record, true, record->ID != 0);
        else
            rest.Update(*record, columns);
    } catch (const foundation::Error& error) {
        Refused(error);
    }
    // The row shows what the base holds now: its ID, stamps and version.
    for (std::size_t f = 0; f < row.size(); ++f) {
        const auto& name = FieldDefs()[f].Name;
        if (foundation::SameText(name, "ID"))
            row[f] = Value(record->ID);
        else if (const auto* column = props.Find(name); column && !column->IsBlob())
            row[f] = ValueFromSql(column->ToSql(*record));
    }
}

// Looks for a Numero equal to the new ID, so it suits tables that keep the two the same. The
// insert is already done when this raises, for instance because the query's WHERE leaves the new
// row out.
void TQDQuery::InternalAfterPost(bool inserted)
{
    // A dataset without ID finds the new row again by its Numero.
    if (!inserted || FInsertedID == 0 || FindField("ID") >= 0 || FindField("Numero") < 0)
        return;
    // Held in a local because Refresh closes and reopens the dataset; it is put back afterwards.
    const TID id = FInsertedID;
    Refresh();
    FInsertedID = id;
    Last();
    if (!Locate("Numero", {Value(id)}))
        throw foundation::Error("Impossible de trouver le nouvel enregistrement (" + std::to_string(id) +
                                ")");
}

// Two ways to fail: the engine raises, or it returns false because the row is gone. Both end in
// Refused.
void TQDQuery::InternalDelete(int row)
{
    const ClassDescriptor& table = TableClassForWrite();
    const TID id = Rows().Cell(row, FieldIndex("ID")).ToInt64Or(0);
    bool deleted = false;
    try {
        deleted = Connection().RestClient()->Delete(table, id);
    } catch (const foundation::Error& error) {
        Refused(error);
    }
    if (!deleted)
        Refused(EUtil_DB_SQL_Exception("L'enregistrement " + std::to_string(id) + " de " +
                                       TSQLRecord::SQLTableNameOf(table) + " n'existe plus"));
}

// Returns to the same record number, not the same record: if rows were added or removed before it,
// the cursor stands on another one.
void TQDQuery::Refresh()
{
    CheckBrowseMode();
    const int position = RecNo();
    BeginUpdate();
    Close();
    Open();
    SetRecNo(position);
    EndUpdate();
}

bool TQDQuery::AllerA(const std::string& champ, const Value& valeur)
{
    TLocateOptions options;
    options.CaseInsensitive = true;
    return Locate(champ, {valeur}, options);
}

void TQDQuery::SaveToCSV(const std::string& fichierCSV)
{
    TExportCSV exporter(*this, ';');
    std::ofstream file(fichierCSV, std::ios::binary | std::ios::trunc);
    exporter.SaveToStream(file);
    // A file that could not be opened leaves the stream failed, so this one test covers opening,
    // writing and flushing.
    if (!file.flush())
        throw EUtil_DB_CommunException("Impossible d'écrire le fichier " + fichierCSV);
}

// An unchanged name returns early, since rebuilding closes the dataset and drops parameter values.
void TQDTable::SetTableName(const std::string& name)
{
    if (name == FTableName)
        return;
    FTableName = name;
    ReconstruitSQL();
}

void TQDTable::SetWhereClause(const std::string& value)
{
    if (value == FWhereClause)
        return;
    FWhereClause = value;
    ReconstruitSQL();
}

void TQDTable::SetOrderClause(const std::string& clause)
{
    if (clause == FOrderClause)
        return;
    FOrderClause = clause;
    ReconstruitSQL();
}

// Read when the SQL is rebuilt: with no connection or model at that moment the list is "*", and
// stays so until the next rebuild. Blobs are left out: columns A, B (a blob) and C give "ID,A,C".
std::string TQDTable::GetChampsSQL() const
{
    const auto* connection = dynamic_cast<TQDConnection*>(GetConnection());
    if (!connection || !connection->Model)
        return "*";
    const int index = connection->Model->GetTableIndex(FTableName);
    if (index < 0)
        return "*";
    std::string fields = "ID";
    for (const auto& column : connection->Model->Props(static_cast<std::size_t>(index)).Columns()) {
        if (!column.IsBlob())
            fields += "," + column.Name();
    }
    return fields;
}

// Clauses are given without their keywords and added as they stand: table T with clause "A=1"
// gives "SELECT * FROM T WHERE A=1" when no model is known. An empty name empties the SQL.
void TQDTable::ReconstruitSQL()
{
    if (FTableName.empty()) {
        SetSQL({});
        return;
    }
    std::string sql = "SELECT " + GetChampsSQL() + " FROM " + FTableName;
    if (!IsTrimmedEmpty(FWhereClause))
        sql += " WHERE " + FWhereClause;
    if (!IsTrimmedEmpty(FOrderClause))
        sql += " ORDER BY " + FOrderClause;
    SetSQL(sql);
}

void TQDTable::CreateTable(bool)
{
    if (!GetConnection())
        throw foundation::Error("La connexion n'est pas définie");
    throw EQDConnection(NonDefinie("CreateTable"));
}

const TIndexDef* TQDTable::FindIndex(const std::string& iName) const
{
    for (const auto& def : FIndexDefs) {
        if (foundation::SameText(def.Name, iName))
            return &def;
    }
    return nullptr;
}

// Calls with the same name, case ignored, extend one index: "A" then "B" give "A;B". Once unique,
// it stays unique.
const TIndexDef& TQDTable::AddIndex(const std::string& iName, const std::string& fields, bool unique)
{
    auto* def = const_cast<TIndexDef*>(FindIndex(iName));
    if (!def)
        def = &FIndexDefs.emplace_back(TIndexDef{iName, {}, {}, false});
    def->Fields += (def->Fields.empty() ? "" : ";") + fields;
    def->Unique = def->Unique || unique;
    return *def;
}

void TQDTable::AddDefaultValue(const std::string& name, const Value& defaultExpression)
{
    FDefaultValue.emplace_back(name, defaultExpression);
}

} // namespace ardela::data
