#pragma once

#include "data/csv/export_csv.h"
#include "data/csv/import_csv_sql.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/datasets/qd_dataset.h"

#include <string>

namespace ardela::data {

class TQDConnectionCustom;
class TQDTable;

// The in-memory table of the data layer: rows without a base behind them (working lists,
// previews, imports, report data), with an order clause, JSON output and CSV input and output.
class TQDMemoryTable : public TQDCustomDataSet, public IQDDataSet {
public:
    TQDMemoryTable() = default;
    ~TQDMemoryTable() override;

    TDataSetNotifyEvent OnBeforeDestroy;
    TOnFieldNameWrite OnFieldNameWrite;
    TOnFieldValue OnFieldValue;
    TDataSetNotifyEvent OnBeforePostData;

    // The fields of the source, no rows.
    void CreateTableAs(TQDCustomDataSet& source);
    // The fields and the visible rows of the source.
    void LoadFromDataSet(TQDCustomDataSet& source);
    // The visible rows of the source into the fields of the same names.
    void LoadDataFromDataSet(TQDCustomDataSet& source);

    // A failed load raises and leaves the table as it was.
    void LoadFromCSV(const std::string& fichierCSV, bool autoStructure = false,
                     const std::string& formatLectureCSVDate = {});
    void LoadFromString(const std::string& texte);
    void SaveToCSV(const std::string& fichierCSV, const TEncodingCSV* format) override;
    // Raises "TQDMemoryTable.SaveToCSV avec filtre non testé !!!" for a non-empty filter.
    std::string SaveToString(const std::string& filtre = {});

    // The rows as a JSON array of objects whose members are all strings; dates in ISO 8601.
    std::string ToJSONManual();
    // {"NomTable": …, "Valeur": [ToJSONManual]}.
    std::string ToTzJsonManual(const std::string& aNomTable);

    // Sort fields "Nom;Prenom:D" (":D" descending), texts without regard to case.
    void SortOn(const std::string& fieldNames);

    // IQDDataSet
    bool AllerA(const std::string& champ, const foundation::Value& valeur) override;
    void SetConnection(TQDConnectionCustom* connection) override { FQDConnection = connection; }
    TQDConnectionCustom* GetConnection() const override { return FQDConnection; }
    // Raises "La connexion n'est pas définie" without connection.
    TDBFileProvider& GetFileProvider() const override;
    // A memory table links by master and detail fields: "a faire".
    TQDCustomDataSet* GetMasterDataSource() const override;
    void SetMasterDataSource(TQDCustomDataSet* source) override;
    std::string GetMasterFields() const override { return MasterFields(); }
    void SetMasterFields(const std::string& fields) override { TQDCustomDataSet::SetMasterFields(fields); }
    // A memory table links by master and detail fields: "a faire".
    std::string GetLinkedFields() const override;
    void SetLinkedFields(const std::string& fields) override;
    std::string GetOrderClause() const override { return FOrderClause; }
    // "Nom, Prenom desc" sorts on Nom;Prenom:D; empty parts are skipped.
    void SetOrderClause(const std::string& clause) override;
    const TQDParams& GetParams() const override { return params_; }
    void SetParams(const TQDParams& params) override { params_ = params; }
    TFilterSQLType GetFilterSQLType() const override { return TFilterSQLType::ftkbmMemTable; }

private:
    friend class TQDLoadFromCSV;
    // The shape before a load, to come back to when it fails.
    struct Shape {
        int rows;
        int fields;
    };
    Shape CurrentShape() const { return {Rows().RowCount(), Rows().FieldCount()}; }
    void RestoreShape(Shape shape);

    TQDConnectionCustom* FQDConnection = nullptr;
    std::string FOrderClause;
    TQDParams params_;
};

// Fills a memory table or a dataset from a CSV file or text. The load runs in the caller's
// thread; its error is kept and raised by RaiseException.
class TQDLoadFromCSV {
public:
    explicit TQDLoadFromCSV(TQDConnectionCustom* connection) { FImport.Connection = connection; }

    ImportCSV_SQL& Import() { return FImport; }

    void ExecuteMem(TQDMemoryTable& memTable, const std::string& fichierCSV, bool autoStructure,
                    const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                    TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent);
    void ExecuteDataSet(TQDCustomDataSet& dataSet, const std::string& fichierCSV, bool autoStructure,
                        const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                        TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent);
    void ExecuteTexte(TQDMemoryTable& memTable, const std::string& unTexte, bool autoStructure,
                      const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                      TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent);
    // Into the base table of that name through the loader's connection, in one transaction: a
    // failed load writes nothing.
    void ExecuteTable(const std::string& table, const std::string& fichierCSV);
    // Raises the error of the last run, if any.
    void RaiseException();

private:
    void Run(TQDCustomDataSet& dataSet, bool autoStructure, const std::string& formatReadCSVDate,
             TOnFieldValue fieldValueEvent, TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent);
    void RunMem(TQDMemoryTable& memTable, bool autoStructure, const std::string& formatReadCSVDate,
                TOnFieldValue fieldValueEvent, TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent);
    void RemovePostedRows(TQDTable& target);

    ImportCSV_SQL FImport;
    std::exception_ptr FError;
};

} // namespace ardela::data
