/*
 * Turns an SQL text or a table name into an editable dataset whose posts and deletions go to the
 * base through the ORM. Opening takes each field's type from the model's table when there is one;
 * posting builds an ORM record from the row, writes it, then copies the record's values back into
 * the row. Refused writes pass through one method that keeps the message and raises. The table
 * variant rebuilds its SELECT when its table name, where clause or order clause changes.
 * insertedID_ links the steps of an insertion: set while posting, read afterwards to find the row
 * again.
 */
#include "data/connection/qd_query.h"

#include "data/connection/orm_connection.h"
#include "data/connection/qd_connection_custom.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/datasets/qd_answer.h"
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_model.h"
#include "data/stores/util_synopse.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_case.h"

namespace ardela::data {

using foundation::Value;

void TQDQuery::ClearParams()
{
    // The list is copied, changed and handed back whole, so the parameters keep their names and
    // order and lose only their values.
    TQDParams params = GetParams();
    for (auto& param : params) {
        param.Value = foundation::Value::Null();
    }
    SetParams(params);
}

void TQDQuery::LoadFromCSV(const std::string& fichierCSV, const std::string& formatLectureCSVDate,
                           bool autoStructure)
{
    // The loader posts into this dataset, so it has to be open first.
    Open();
    TQDLoadFromCSV loader(GetConnection());
    loader.ExecuteDataSet(*this, fichierCSV, autoStructure, formatLectureCSVDate, OnFieldValue,
                          OnBeforePostData);
    // Without this call, a failure that the loader only recorded would go unnoticed by the caller.
    loader.RaiseException();
}

void TQDQuery::ExecSQL()
{
    // A text that is empty once prepared is skipped without error. The message quotes the SQL as
    // it was set, not the prepared text that was sent.
    const std::string sql = PreparedSQL();
    if (!sql.empty() && !Connection().QDStatement().ExecSQL(sql)) {
        throw EQDConnection("Statement error : " + SQL());
    }
}

// Reading works without a table of the model, as InternalOpen accepts none, but writing does not:
// InternalPost and InternalDelete both get their table here and fail before they touch the base.
const ClassDescriptor& TQDQuery::TableClassForWrite() const
{
    const auto* table = TableClass();
    if (!table) {
        throw EQDConnection("Table " + TableNameOfSQL(SQL()) + " non trouvée");
    }
    return *table;
}

void TQDQuery::InternalOpen()
{
    const auto* table = TableClass();
    const TSQLRecordProperties* props = table ? &TSQLRecordProperties::Of(*table) : nullptr;
    // The first rule that fits decides: the model's column of that name, then ID as a 64-bit
    // integer, then a memo for text, else the type the answer gave. Computed or aliased columns
    // unknown to the model fall through to the last two.
    LoadAnswer([props](const TQDFieldDef& column) {
        if (const TSQLColumn* orm = props ? props->Find(column.Name) : nullptr) {
            return FieldDefOfColumn(*orm);
        }
        if (props && foundation::SameText(column.Name, "ID")) {
            return TQDFieldDef{column.Name, TFieldType::ftLargeint, 0};
        }
        // an answer declares no width for its texts
        if (column.DataType == TFieldType::ftString) {
            return TQDFieldDef{column.Name, TFieldType::ftWideMemo, 0};
        }
        return column;
    });
}

void TQDQuery::Refused(const std::exception& error)
{
    // Stored before raising, so that LastError still answers once the exception is caught. With an
    // empty message the exception carries the general text while LastError stays empty.
    lastError_ = error.what();
    throw EUtil_DB_SQL_Exception(lastError_.empty() ? "Erreur lors de la mise à jour des données"
                                                    : lastError_);
}

void TQDQuery::InternalPost(bool inserting, std::vector<Value>& row)
{
    const ClassDescriptor& table = TableClassForWrite();
    const auto& props = TSQLRecordProperties::Of(table);
    TDataRow data;
    std::vector<std::string> columns;
    for (std::size_t f = 0; f < row.size(); ++f) {
        const auto& name = FieldDefs()[f].Name;
        // Every field goes into the record, changed or not; only the list of columns limits what
        // an update writes. Editing Nom alone in a row of ID, Nom and Ville leaves that list as
        // just Nom.
        data.emplace_back(name, row[f]);
        // An edit writes only what it changed: the row may have been read from the replica.
        const bool changed = inserting || !(row[f] == OldValue(static_cast<int>(f)));
        if (const auto* column = props.Find(name); column && !column->IsBlob() && changed) {
            columns.push_back(column->Name());
        }
    }
    lastError_.clear();
    std::unique_ptr<TSQLRecord> record;
    try {
        record = TUtilSynopse::RowToSQLRecord(data, table);
        TSQLRest& rest = *Orm().RestClient();
        if (inserting) {
            // The last argument is true only when the row already brings its own ID.
            insertedID_ = rest.Add(*record, true, record->ID != 0);
        } else if (!columns.empty()) {
            // Reached only if a simple column changed; an edit without such a change sends
            // nothing.
            rest.Update(*record, columns);
        }
    } catch (const foundation::Error& error) {
        Refused(error);
    }
    // The row shows what the base holds now: its ID, stamps and version.
    for (std::size_t f = 0; f < row.size(); ++f) {
        // Done only after the write succeeded, since Refused does not return. Blob fields are
        // passed over and keep the posted value.
        const auto& name = FieldDefs()[f].Name;
        if (foundation::SameText(name, "ID")) {
            row[f] = Value(record->ID);
        } else if (const auto* column = props.Find(name); column && !column->IsBlob()) {
            row[f] = ValueFromSql(column->ToSql(*record));
        }
    }
}

void TQDQuery::InternalAfterPost(bool inserted)
{
    // A dataset without ID finds the new row again by its Numero.
    if (!inserted || insertedID_ == 0 || FindField("ID") >= 0 || FindField("Numero") < 0) {
        return;
    }
    // The ID is held aside and put back after the reopening, so that InsertedID still answers it.
    // It is also the value looked for in Numero.
    const TID id = insertedID_;
    Refresh();
    insertedID_ = id;
    Last();
    if (!Locate("Numero", {Value(id)})) {
        throw foundation::Error("Impossible de trouver le nouvel enregistrement (" + std::to_string(id) +
                                ")");
    }
}

void TQDQuery::InternalDelete(int row)
{
    const ClassDescriptor& table = TableClassForWrite();
    const TID id = Rows().Cell(row, FieldIndex("ID")).ToInt64Or(0);
    bool deleted = false;
    try {
        deleted = Orm().RestClient()->Delete(table, id);
    } catch (const foundation::Error& error) {
        Refused(error);
    }
    // A false result without an exception means that no row was deleted; it goes through Refused
    // as well, so LastError is set in both cases.
    if (!deleted) {
        Refused(EUtil_DB_SQL_Exception("L'enregistrement " + std::to_string(id) + " de " +
                                       TSQLRecord::SQLTableNameOf(table) + " n'existe plus"));
    }
}

bool TQDQuery::FiltrerValiderRecord(const std::string& aTableName, std::string& aErrorMessage,
                                    bool aRaiseOnFail)
{
    aErrorMessage.clear();
    const ClassDescriptor* table = ModelTable(aTableName);
    if (!table) {
        throw EQDConnection("Table " + aTableName + " non trouvée");
    }
    // No record means no row to check, which counts as valid and leaves the message empty.
    const auto record = ToObj(table);
    return !record || FiltreValideRecord(*record, aRaiseOnFail, aErrorMessage);
}

void TQDQuery::Refresh()
{
    CheckBrowseMode();
    // The position is a row number, not a key: if rows before it were added or removed in the
    // base, another row becomes current.
    const int position = RecNo();
    const foundation::UpdateGuard<TQDCustomDataSet> update(*this);
    Close();
    Open();
    SetRecNo(position);
}

void TQDTable::SetTableName(const std::string& name)
{
    if (name == tableName_) {
        return;
    }
    tableName_ = name;
    ReconstruitSQL();
}

void TQDTable::SetWhereClause(const std::string& value)
{
    if (value == whereClause_) {
        return;
    }
    whereClause_ = value;
    ReconstruitSQL();
}

void TQDTable::EmptyTable(bool useWhere)
{
    CheckBrowseMode();
    if (useWhere) {
        std::vector<Value> values;
        // The values are passed in the order of the parameter list, without their names.
        for (const auto& param : GetParams()) {
            values.push_back(param.Value);
        }
        data::EmptyTable(Orm(), tableName_, whereClause_, values);
    } else {
        EmptyWholeTable(Orm(), tableName_);
    }
    // The deletion went straight to the base, so the rows held here are out of date until they are
    // read again.
    Refresh();
}

void TQDTable::SetOrderClause(const std::string& clause)
{
    if (clause == orderClause_) {
        return;
    }
    orderClause_ = clause;
    ReconstruitSQL();
}

// Blobs stay out of the SELECT: columns Nom, Photo (a blob) and Ville give "ID,Nom,Ville". Without
// a model, or for a table it lacks, the list cannot be built and "*" is used.
std::string TQDTable::GetChampsSQL() const
{
    const TSQLModel* model = ConnectionModel();
    if (!model) {
        return "*";
    }
    const int index = model->GetTableIndex(tableName_);
    if (index < 0) {
        return "*";
    }
    std::string fields = "ID";
    for (const auto& column : model->Props(static_cast<std::size_t>(index)).Columns()) {
        if (!column.IsBlob()) {
            fields += "," + column.Name();
        }
    }
    return fields;
}

// A clause made only of blanks counts as empty and adds no keyword. Without a table name the SQL
// is emptied, so the clauses may be set before the name.
void TQDTable::ReconstruitSQL()
{
    if (tableName_.empty()) {
        SetSQL({});
        return;
    }
    std::string sql = "SELECT " + GetChampsSQL() + " FROM " + tableName_;
    if (!IsTrimmedEmpty(whereClause_)) {
        sql += " WHERE " + whereClause_;
    }
    if (!IsTrimmedEmpty(orderClause_)) {
        sql += " ORDER BY " + orderClause_;
    }
    SetSQL(sql);
}

void TQDTable::CreateTable(bool)
{
    if (!GetConnection()) {
        throw foundation::Error("La connexion n'est pas définie");
    }
    throw EQDConnection(NonDefinie("CreateTable"));
}

const TIndexDef* TIndexDefs::Find(const std::string& iName) const
{
    for (const auto& def : items_) {
        if (foundation::SameText(def.Name, iName)) {
            return &def;
        }
    }
    return nullptr;
}

// A known name extends its index instead of adding a second one: "I1" on "Nom", then "i1" on
// "Ville" as unique, gives one unique index on "Nom;Ville". Unique never returns to false.
const TIndexDef& TIndexDefs::Add(const std::string& iName, const std::string& fields, bool unique)
{
    // The cast only removes the const that Find adds; the item belongs to this non-const object.
    auto* def = const_cast<TIndexDef*>(Find(iName));
    if (!def) {
        def = &items_.emplace_back(TIndexDef{iName, {}, {}, false});
    }
    def->Fields += (def->Fields.empty() ? "" : ";") + fields;
    def->Unique = def->Unique || unique;
    return *def;
}

const TIndexDef* TQDTable::FindIndex(const std::string& iName) const
{
    return indexDefs_.Find(iName);
}

const TIndexDef& TQDTable::AddIndex(const std::string& iName, const std::string& fields, bool unique)
{
    return indexDefs_.Add(iName, fields, unique);
}

void TQDTable::AddDefaultValue(const std::string& name, const Value& defaultExpression)
{
    defaultValue_.Add(name, defaultExpression);
}

} // namespace ardela::data
