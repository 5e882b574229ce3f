#pragma once

// The datasets of the tables with user-defined fields: each user field of the table is an
// ordinary field of the dataset (named by its internal name "fp_..."), filled from the row's
// `Data` document and written back into it on post, never part of the dataset's SQL.

#include "data/connection/qd_query.h"
#include "data/connection/qd_vue.h"
#include "data/orm/sql_record.h"
#include "foundation/core/value.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

class TQDRowTable;
class TSQLRest;
class TSQLTableFormat;

// A member of a row's document (found without regard to case) as the dataset field of that
// type shows it: Null when it is missing, null, or does not read as the type.
foundation::Value PersoFieldValue(const nlohmann::json& aDocument, const std::string& aFieldName,
                                  TFieldType aType);

class TTableWithPerso;
using TTableWithPersoAllowFieldEvent =
    std::function<void(TTableWithPerso& sender, const TSQLTableFormat& field, bool& allow)>;

// The user fields of one dataset: which fields the bound table has, their values read from the
// documents of all rows (one read at opening, refreshed after each write), and the write of the
// changed members into the stored document of a row.
class TTableWithPerso {
public:
    // aRestFormat holds the definitions (`TableFormat`); aRestData is the member base's client.
    TTableWithPerso(TSQLRest& aRestFormat, TSQLRest* aRestData);
    ~TTableWithPerso();
    TTableWithPerso(const TTableWithPerso&) = delete;
    TTableWithPerso& operator=(const TTableWithPerso&) = delete;

    // The SQL name of the bound table; empty when the table has no user-field support.
    std::string TableName() const;
    void SetTableName(const std::string& aTableName);
    bool Bound() const { return FTable != nullptr; }

    TTableWithPersoAllowFieldEvent OnAllowField;
    bool AllowField(const TSQLTableFormat& aField);

    // The column list of the SELECT: "ID" and every column of the table but "Data"; the given
    // list when the table is not bound or the list is "Data".
    std::string GetFieldsListSQL(const std::string& aDefaultList) const;
    // The list without the columns that OnAllowField refuses ("ID" always kept); a column
    // without definition goes. Unchanged without event.
    std::string FilterFieldsList(const std::string& aList);

    // Reads the definitions and the documents of every row; adds the allowed user fields that
    // the rows do not already hold, and fills them.
    void LoadPersoJson(TQDRowTable& aRows);
    void ClosePersoJson();
    // The user fields of every row from the documents last read.
    void FillRows(TQDRowTable& aRows) const;
    // Reads the documents again.
    bool UpdatePersoJson();

    // The value of a member of the row's document as last read; Unassigned when there is none.
    foundation::Value GetFieldValue(const std::string& aFieldName, TID aId) const;
    // Whether the field is one of the dataset's user fields.
    bool IsPersoField(const std::string& aFieldName) const;
    const std::vector<std::string>& PersoFieldNames() const { return fieldOrder_; }
    const std::map<std::string, foundation::Value>& Defaults() const { return FDefault; }

    // Writes the members into the stored document of the row, in one statement that changes
    // nothing else of the document, and gives the row its new modification stamps. A stored
    // document that does not read as a JSON object is refused, and nothing is written.
    void WriteMembers(TID aId, const std::vector<std::pair<std::string, foundation::Value>>& aMembers);

private:
    std::vector<std::unique_ptr<TSQLRecord>> Definitions() const;
    TSQLRest& RestData() const;

    TSQLRest& fSQLRestFormat;
    TSQLRest* FSQLRestData;
    const ClassDescriptor* FTable = nullptr;
    std::map<TID, foundation::JsonValue> FPersoData;
    // user field name (upper case) to its field type
    std::map<std::string, TFieldType> FFieldPersoList;
    std::map<std::string, foundation::Value> FDefault;
    std::vector<std::string> fieldOrder_;
    bool loaded_ = false;
};

// The editable table dataset with the user fields of its table.
class TQDTableWithPerso : public TQDTable {
public:
    TQDTableWithPerso(TQDConnectionCustom& aConnection, TSQLRest& aRestFormat);

    void SetTableName(const std::string& name) override;
    TTableWithPersoAllowFieldEvent& OnAllowField() { return FPersoTable.OnAllowField; }
    TTableWithPerso& PersoTable() { return FPersoTable; }

protected:
    std::string GetChampsSQL() const override;
    void InternalOpen() override;
    // Edits write the changed user fields, then the columns; inserts the row, then its user
    // fields: both in one transaction where the base has them.
    void InternalPost(bool inserting, std::vector<foundation::Value>& row) override;
    void InternalAfterPost(bool inserted) override;
    // A new row starts with the user fields' default values.
    void InternalChangeBegun() override;

private:
    TTableWithPerso FPersoTable;
    bool refill_ = false;
};

// The read-only view of a table with its user fields.
class TQDVueWithPerso : public TQDVue, public IQDTable {
public:
    TQDVueWithPerso(TQDConnectionCustom& aConnection, TSQLRest& aRestFormat);

    void SetWhereClause(const std::string& value);
    void SetOrderClause(const std::string& clause) override;
    std::string GetOrderClause() const override { return FOrderClause; }
    TTableWithPersoAllowFieldEvent& OnAllowField() { return FPersoTable.OnAllowField; }
    TTableWithPerso& PersoTable() { return FPersoTable; }
    TFilterSQLType GetFilterSQLType() const override { return TFilterSQLType::ftChampPerso; }

    // IQDTable
    void SetTableName(const std::string& name) override;
    std::string GetTableName() const override { return FTableName; }
    void CreateTable(bool) override {}
    const TIndexDef* FindIndex(const std::string&) const override { return nullptr; }
    // Keeps no index: the one answered is empty.
    const TIndexDef& AddIndex(const std::string&, const std::string&, bool) override { return noIndex_; }
    void AddDefaultValue(const std::string&, const foundation::Value&) override {}

protected:
    void InternalOpen() override;

private:
    void MakeSQL();

    TTableWithPerso FPersoTable;
    std::string FTableName;
    std::string FWhereClause;
    std::string FOrderClause;
    TIndexDef noIndex_;
};

} // namespace ardela::data
