#pragma once

#include "data/connection/qd_connection.h"
#include "foundation/core/value.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

// A local SQLite copy (the slave) of chosen tables of a base of the server, kept in step by
// record versions: each synchronisation copies the rows changed on the server since the
// replica's last known version of the table and removes the rows deleted there. Reads may go
// to the slave; every write goes to the master.
class TQDReplica {
public:
    // The master is not owned and must outlive the replica.
    explicit TQDReplica(TQDConnection& master) : master_(master) {}
    ~TQDReplica() { SynchronizeStop(); }
    TQDReplica(const TQDReplica&) = delete;
    TQDReplica& operator=(const TQDReplica&) = delete;

    TQDConnection* Slave() const { return slave_.get(); }
    const std::vector<const ClassDescriptor*>& SlaveTables() const { return tables_; }

    // False, with nothing done, when there is a slave already or the master is not of the
    // HTTP kind. Creates the slave on PathToDB with the master's model and synchronises it now
    // when the master is connected.
    bool SynchronizeStart(const std::string& PathToDB, const std::vector<const ClassDescriptor*>& Tables);
    void SynchronizeStop();
    // False without slave or for an empty list.
    bool IsSynchronizedTables(const std::vector<const ClassDescriptor*>& Tables) const;
    // Brings every slave table up to date with the master (only tables with a version column).
    void Synchronize();
    // Copies the master's rows of the where-clause (with its bound values) to the slave, with
    // their own IDs, in one batch; false without slave or for a table outside the model.
    bool CopyTableToSlave(const std::string& TableName, const std::string& FormatSQLWhere,
                          const std::string& aCustomFieldsCSV,
                          const std::vector<foundation::Value>& BoundsSQLWhere);

private:
    void SynchronizeTable(std::size_t tableIndex);
    std::int64_t KnownVersion(std::size_t tableIndex);
    void ApplyDeletions(std::size_t tableIndex, std::int64_t known);

    TQDConnection& master_;
    std::unique_ptr<TQDConnection> slave_;
    std::vector<const ClassDescriptor*> tables_;
};

} // namespace ardela::data
