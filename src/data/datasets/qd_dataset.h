#pragma once

#include "data/datasets/field_type.h"
#include "foundation/core/value.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

class TQDConnectionCustom;
class TQDCustomDataSet;
class TDBFileProvider;
class TEncodingCSV;

// One named parameter of a query.
struct TQDParam {
    std::string Name;
    foundation::Value Value;
};
using TQDParams = std::vector<TQDParam>;

// One index of a table: its fields and its descending fields are ";"-separated lists.
struct TIndexDef {
    std::string Name;
    std::string Fields;
    std::string DescFields;
    bool Unique = false;
};

// The index definitions of a table or a memory table, found by name without regard to case;
// adding to a name that exists appends the fields and adds the options.
class TIndexDefs {
public:
    const TIndexDef* Find(const std::string& iName) const;
    const TIndexDef& Add(const std::string& iName, const std::string& fields, bool unique);
    const std::vector<TIndexDef>& Items() const { return items_; }

private:
    std::vector<TIndexDef> items_;
};

// The filter syntax that a dataset understands.
enum class TFilterSQLType {
    ftXQuery,
    ftZeosLib,
    ftkbmMemTable,
    ftkbmSQLParser,
    ftClientDataSet,
    ftChampPerso
};

// What screens use of the data layer's datasets; the dataset classes implement them.
class IQDDataSet {
public:
    virtual ~IQDDataSet() = default;
    // Moves to the first row whose field equals the value.
    virtual bool AllerA(const std::string& champ, const foundation::Value& valeur) = 0;
    virtual void SetConnection(TQDConnectionCustom* connection) = 0;
    virtual TQDConnectionCustom* GetConnection() const = 0;
    // The rows with the separator ";" and the dataset's header renaming; the format may be none.
    virtual void SaveToCSV(const std::string& fichierCSV, const TEncodingCSV* format) = 0;
    // The file provider of the dataset's connection; raises without connection.
    virtual TDBFileProvider& GetFileProvider() const = 0;
    virtual TQDCustomDataSet* GetMasterDataSource() const = 0;
    virtual void SetMasterDataSource(TQDCustomDataSet* source) = 0;
    virtual std::string GetMasterFields() const = 0;
    virtual void SetMasterFields(const std::string& fields) = 0;
    virtual std::string GetLinkedFields() const = 0;
    virtual void SetLinkedFields(const std::string& fields) = 0;
    virtual std::string GetOrderClause() const = 0;
    virtual void SetOrderClause(const std::string& clause) = 0;
    virtual const TQDParams& GetParams() const = 0;
    virtual void SetParams(const TQDParams& params) = 0;
    virtual TFilterSQLType GetFilterSQLType() const = 0;
};

class IQDQuery : public virtual IQDDataSet {
public:
    virtual TQDParam& ParamByName(const std::string& name) = 0;
    virtual void ExecSQL() = 0;
    virtual void Prepare() = 0;
    virtual void setQuery(const std::string& sql) = 0;
};

class IQDTable : public virtual IQDDataSet {
public:
    virtual void SetTableName(const std::string& name) = 0;
    virtual std::string GetTableName() const = 0;
    virtual void CreateTable(bool temporaire) = 0;
    virtual const TIndexDef* FindIndex(const std::string& iName) const = 0;
    virtual const TIndexDef& AddIndex(const std::string& iName, const std::string& fields, bool unique) = 0;
    virtual void AddDefaultValue(const std::string& name, const foundation::Value& defaultExpression) = 0;
};

class IQDView : public virtual IQDDataSet {
public:
    virtual TQDParam& ParamByName(const std::string& name) = 0;
};

} // namespace ardela::data
