#pragma once

#include "data/csv/export_csv.h"
#include "data/datasets/qd_answer.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/datasets/qd_dataset.h"
#include "data/orm/sql_record.h"
#include "data/stores/util_synopse.h"

#include <functional>
#include <memory>
#include <string>

namespace ardela::data {

class IOrmConnection;
class TQDConnectionCustom;
class TSQLModel;

// A dataset whose rows come from an SQL text with ":name" parameters, run through the ORM of a
// connection: what queries and views share.
class TQDSQLDataSet : public TQDCustomDataSet, public virtual IQDDataSet {
public:
    // IQDDataSet
    bool AllerA(const std::string& champ, const foundation::Value& valeur) override;
    void SetConnection(TQDConnectionCustom* connection) override;
    TQDConnectionCustom* GetConnection() const override;
    void SaveToCSV(const std::string& fichierCSV, const TEncodingCSV* format) override;
    TDBFileProvider& GetFileProvider() const override;
    TQDCustomDataSet* GetMasterDataSource() const override { return MasterSource(); }
    void SetMasterDataSource(TQDCustomDataSet* source) override { SetMasterSource(source); }
    std::string GetMasterFields() const override { return MasterFields(); }
    void SetMasterFields(const std::string& fields) override { TQDCustomDataSet::SetMasterFields(fields); }
    const TQDParams& GetParams() const override { return params_; }
    void SetParams(const TQDParams& params) override { params_ = params; }

    // Renames columns in the header of SaveToCSV.
    TOnFieldNameWrite OnFieldNameWrite;

    const std::string& SQL() const { return sql_; }
    // Closes the dataset; the parameters are read again from the text.
    void SetSQL(const std::string& sql);
    // Raises "Paramètre %s non trouvé".
    TQDParam& Param(const std::string& name);
    // The values by position of the parameters.
    void LoadParams(const std::vector<foundation::Value>& values);

    // A new record of the class (the table of the SQL when none is given) filled from the current
    // row; none without a row. Raises when the dataset is closed.
    std::unique_ptr<TSQLRecord> ToObj(const ClassDescriptor* recordType = nullptr) const;

protected:
    // Both raise "La connexion n'est pas définie" without a connected connection.
    TQDConnectionCustom& Connection() const;
    IOrmConnection& Orm() const;
    // The model of the connection's tables, connected or not; none without connection or model.
    const TSQLModel* ConnectionModel() const;
    // The text with its parameters inline; empty when there is nothing to run.
    std::string PreparedSQL() const;
    // The model's table class of the first table of the SQL; none when it is not in the model.
    const ClassDescriptor* TableClass() const;
    // The model's table class of that name; none when it is not in the model.
    const ClassDescriptor* ModelTable(const std::string& tableName) const;
    // Runs the SQL and keeps its answer as the rows, each column given its field by `fieldOf`.
    // A stored 0 in a date field is "no date": Null; every other 0 stays a value. The structure
    // alone reads one row at most and keeps none. An empty answer raises "GetTableJSON " + the
    // client's last error.
    void LoadAnswer(const std::function<TQDFieldDef(const TQDFieldDef& answerColumn)>& fieldOf,
                    bool structureOnly = false);
    // The client that reads the answer: the local replica's when every table of the SQL is kept
    // on it, else the connection's.
    TSQLRest& ReadClient() const;
    // The fields of the current row by name.
    TDataRow CurrentDataRow() const;

private:
    void CheckConnected() const;

    TQDConnectionCustom* connection_ = nullptr;
    IOrmConnection* orm_ = nullptr;
    std::string sql_;
    TQDParams params_;
};

bool IsTrimmedEmpty(const std::string& text);

} // namespace ardela::data
