#pragma once

#include "data/connection/import_csv_sql.h"
#include "data/connection/qd_sql_dataset.h"
#include "data/datasets/qd_dataset.h"
#include "foundation/core/variant_list.h"

#include <string>

namespace ardela::data {

class TQDConnection;

// The editable dataset over a base: runs its SQL (":name" parameters) through the connection's
// ORM, holds the rows, and writes every posted change to the base at once: an insert as an ORM
// add (the row then holds its new ID and stamps), an edit as an update by ID, a deletion as a
// delete by ID. A refused write raises and leaves the dataset as it was before the post or the
// deletion.
class TQDQuery : public TQDSQLDataSet, public IQDQuery {
public:
    TQDQuery() = default;

    // Message of the last refused write.
    const std::string& LastError() const { return lastError_; }
    // The ID the base gave to the row inserted by the last post; 0 otherwise.
    TID InsertedID() const { return insertedID_; }
    // Handed to the CSV loader of LoadFromCSV.
    TOnFieldValue OnFieldValue;
    TDataSetNotifyEvent OnBeforePostData;
    // Every parameter back to Null.
    void ClearParams();
    // Opens the query and posts every row of the file into it (each one written to the base);
    // the loader's error is raised.
    void LoadFromCSV(const std::string& fichierCSV, const std::string& formatLectureCSVDate = {},
                     bool autoStructure = false);

    // Runs the SQL again and comes back to the same position.
    void Refresh();
    // The current row (or the row being inserted) as a record of the model's table, through
    // that table's filters and validators; true without a row. Raises "Table %s non trouvée"
    // for a table the model lacks, and the validators' message when asked.
    bool FiltrerValiderRecord(const std::string& aTableName, std::string& aErrorMessage, bool aRaiseOnFail);

    // IQDDataSet
    // The linked fields of a query are its index fields.
    std::string GetLinkedFields() const override { return IndexFieldNames(); }
    void SetLinkedFields(const std::string& fields) override { SetIndexFieldNames(fields); }
    // A query orders by its SQL: empty, and writing is ignored.
    std::string GetOrderClause() const override { return {}; }
    void SetOrderClause(const std::string&) override {}
    TFilterSQLType GetFilterSQLType() const override { return TFilterSQLType::ftClientDataSet; }

    // IQDQuery
    TQDParam& ParamByName(const std::string& name) override { return Param(name); }
    // Raises EQDConnection "Statement error : %s" when the base refuses the statement.
    void ExecSQL() override;
    void Prepare() override {}
    void setQuery(const std::string& sql) override { SetSQL(sql); }

protected:
    void InternalOpen() override;
    void InternalPost(bool inserting, std::vector<foundation::Value>& row) override;
    void InternalAfterPost(bool inserted) override;
    void InternalDelete(int row) override;
    void InternalChangeBegun() override { insertedID_ = 0; }

private:
    const ClassDescriptor& TableClassForWrite() const;
    [[noreturn]] void Refused(const std::exception& error);

    std::string lastError_;
    TID insertedID_ = 0;
};

// A query defined by a table, a where clause and an order clause.
class TQDTable : public TQDQuery, public IQDTable {
public:
    const std::string& TableName() const { return tableName_; }
    const std::string& WhereClause() const { return whereClause_; }
    void SetWhereClause(const std::string& value);
    // Deletes the rows of the where clause (with the parameters' values), or with useWhere false
    // every row of the table, then reads the table again. An empty where clause with useWhere
    // is refused.
    void EmptyTable(bool useWhere);

    // IQDDataSet
    std::string GetOrderClause() const override { return orderClause_; }
    void SetOrderClause(const std::string& clause) override;

    // IQDTable
    void SetTableName(const std::string& name) override;
    std::string GetTableName() const override { return tableName_; }
    // Raises "La connexion n'est pas définie" without connection; the tables of a base are
    // created from its model when it connects.
    void CreateTable(bool temporaire) override;
    const TIndexDef* FindIndex(const std::string& iName) const override;
    const TIndexDef& AddIndex(const std::string& iName, const std::string& fields, bool unique) override;
    void AddDefaultValue(const std::string& name, const foundation::Value& defaultExpression) override;

    const foundation::TVariantList& DefaultValue() const { return defaultValue_; }

protected:
    // The column list of the SELECT: "*", or every simple column of a table of the model.
    virtual std::string GetChampsSQL() const;
    void ReconstruitSQL();

private:
    std::string tableName_;
    std::string whereClause_;
    std::string orderClause_;
    TIndexDefs indexDefs_;
    foundation::TVariantList defaultValue_;
};

} // namespace ardela::data
