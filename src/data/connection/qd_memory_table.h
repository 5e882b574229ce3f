#pragma once

#include "data/connection/import_csv_sql.h"
#include "data/csv/export_csv.h"
#include "data/datasets/qd_custom_dataset.h"
#include "data/datasets/qd_dataset.h"

#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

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

    // A failed load raises and leaves the table as it was. With effaceDoublonIndex, the rows
    // that a unique index refuses are skipped; without, the first one fails the load.
    void LoadFromCSV(const std::string& fichierCSV, bool autoStructure = false,
                     const std::string& formatLectureCSVDate = {}, bool effaceDoublonIndex = false);
    void LoadFromString(const std::string& texte, bool effaceDoublonIndex = false);

    // Indexes over fields "A;B". Posting a row whose key in a unique index is that of another
    // row raises EQDDuplicateKey; a key holding a Null is never a duplicate, as in SQL.
    const TIndexDef* FindIndex(const std::string& iName) const { return indexDefs_.Find(iName); }
    const TIndexDef& AddIndex(const std::string& iName, const std::string& fields, bool unique);
    const std::vector<TIndexDef>& IndexDefs() const { return indexDefs_.Items(); }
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

protected:
    void InternalPost(bool inserting, std::vector<foundation::Value>& row) override;
    void InternalAfterPost(bool inserted) override;

private:
    friend class TQDLoadFromCSV;
    // The keys of the rows in one unique index, counted, so that a post is checked without
    // going through every row; rebuilt when the rows changed otherwise than by a checked post.
    struct UniqueKeys {
        std::string name;
        std::vector<int> fields;
        std::unordered_map<std::string, int> counts;
        std::string pendingOld; // the key that the post being made replaces
        std::string pendingNew; // the key that it brings
    };
    static constexpr std::uint64_t kKeysOutOfDate = std::numeric_limits<std::uint64_t>::max();
    void BuildUniqueKeys();
    std::string KeyOf(const UniqueKeys& keys, std::span<const foundation::Value> row) const;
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
    TIndexDefs indexDefs_;
    std::vector<UniqueKeys> uniqueKeys_;
    std::uint64_t keysChanges_ = kKeysOutOfDate; // the rows' changes the keys were built at
    std::uint64_t pendingChanges_ = kKeysOutOfDate;
};

// Fills a memory table or a dataset from a CSV file or text. The load runs in the caller's
// thread; its error is kept and raised by RaiseException.
class TQDLoadFromCSV {
public:
    explicit TQDLoadFromCSV(TQDConnectionCustom* connection) { FImport.Connection = connection; }

    ImportCSV_SQL& Import() { return FImport; }

    void ExecuteMem(TQDMemoryTable& memTable, const std::string& fichierCSV, bool autoStructure,
                    const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                    TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent,
                    bool effaceDoublonIndex = false);
    void ExecuteDataSet(TQDCustomDataSet& dataSet, const std::string& fichierCSV, bool autoStructure,
                        const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                        TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent,
                        bool effaceDoublonIndex = false);
    void ExecuteTexte(TQDMemoryTable& memTable, const std::string& unTexte, bool autoStructure,
                      const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                      TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent,
                      bool effaceDoublonIndex = false);
    // Into the base table of that name through the loader's connection, in one transaction: a
    // failed load writes nothing.
    void ExecuteTable(const std::string& table, const std::string& fichierCSV);
    // Raises the error of the last run, if any.
    void RaiseException();

private:
    void Run(TQDCustomDataSet& dataSet, bool effaceDoublonIndex, bool autoStructure,
             const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
             TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent);
    void RunMem(TQDMemoryTable& memTable, bool effaceDoublonIndex, bool autoStructure,
                const std::string& formatReadCSVDate, TOnFieldValue fieldValueEvent,
                TQDCustomDataSet::TDataSetNotifyEvent beforePostDataEvent);
    void RemovePostedRows(TQDTable& target);

    ImportCSV_SQL FImport;
    std::exception_ptr FError;
};

} // namespace ardela::data
