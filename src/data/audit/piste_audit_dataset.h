#pragma once

#include "data/audit/piste_audit.h"

#include <string>
#include <vector>

namespace ardela::data {

class TQDConnection;
class TQDCustomDataSet;

// The change of the current row of a dataset: its values come from the dataset's fields (blob
// fields left out), its `Id` from the table's primary-key column. Stored, and read back, as a
// TPARecordChange.
class TPASQLRecordChange : public TPARecordChange {
    ARDELA_PERSISTENT(TPASQLRecordChange, TPARecordChange)

public:
    TQDCustomDataSet* DataSet() const { return dataSet_; }
    TQDConnection* Connexion() const { return connexion_; }
    // Setting either one computes the values again, once both are set.
    void SetDataSet(TQDCustomDataSet* value);
    void SetConnexion(TQDConnection* value);
    void UpdateData() override;

private:
    TQDCustomDataSet* dataSet_ = nullptr;
    TQDConnection* connexion_ = nullptr;
};

// The trail of an open base, which also logs the rows that screens add, change, delete or
// consult through datasets.
class TPisteAuditDataset : public TPisteAudit {
public:
    // The trail of the connection's ORM client, for its user and the fiscal year given.
    TPisteAuditDataset(TQDConnection& aConnection, ISignatureService& aSigner, std::int64_t aExercice,
                       TClock clock = {});

    using TPisteAudit::RecordAdd;
    using TPisteAudit::RecordDelete;
    using TPisteAudit::RecordUpdate;

    TID RecordAdd(const std::string& tableName, TQDCustomDataSet& dataSet, const std::string& description);
    // The changed fields of the row being edited: called before the dataset is posted.
    TID RecordUpdate(const std::string& tableName, TQDCustomDataSet& dataSet, const std::string& description);
    // RecordAdd while the dataset inserts, RecordUpdate otherwise.
    TID RecordAddOrUpdate(const std::string& tableName, TQDCustomDataSet& dataSet,
                          const std::string& description);
    // Called before the row is deleted.
    TID RecordDelete(const std::string& tableName, TQDCustomDataSet& dataSet, const std::string& description);
    // Logs as deleted every row of the condition, all or none; the caller deletes the rows.
    void RecordDelete(const std::string& tableName, const std::string& where,
                      const std::vector<foundation::Value>& params, const std::string& description);
    // The row as consulted; written although it lists no value.
    TID RecordInfo(const std::string& tableName, TQDCustomDataSet& dataSet, const std::string& description);

private:
    TID PostDataSetRow(TPisteAuditRecordState state, const std::string& tableName, TQDCustomDataSet& dataSet,
                       const std::string& description);

    TQDConnection& FConnection;
};

} // namespace ardela::data
