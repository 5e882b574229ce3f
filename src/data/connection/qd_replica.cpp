/*
 * Keeps a local SQLite copy of chosen server tables up to date by comparing record versions.
 * Starting creates the slave connection with the master's model and registers the replica on the
 * master, which can then offer the slave for reading; stopping undoes both. A synchronisation
 * takes each table in turn, finds the highest version the slave knows, fetches the newer rows and
 * deletions from the master and writes them in one transaction. CopyTableToSlave is a separate
 * path that copies chosen rows in a batch without looking at versions.
 */
#include "data/connection/qd_replica.h"

#include "data/orm/record_ardela.h"
#include "data/orm/sql_batch.h"
#include "data/sql/sqlite_database.h"
#include "data/stores/sql_rest_local.h"
#include "data/stores/util_synopse.h"

#include <algorithm>

namespace ardela::data {

using foundation::Value;

namespace {

constexpr int kTableShift = 58; // TableDeleted.Deleted: table position above this bit, then the ID

// The smallest Deleted value of a table; the bound of the next position is the exclusive end of
// its range. Position 2 starts at 576460752303423488, so the deleted row 7 of that table is stored
// as 576460752303423495.
std::int64_t TableBound(std::size_t tableIndex)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(tableIndex) << kTableShift);
}

// max() over no rows gives NULL, which becomes 0 here, so an empty slave table asks the master for
// every version above 0.
std::int64_t IntegerOf(const std::optional<SqlValue>& value)
{
    return value && std::holds_alternative<std::int64_t>(*value) ? std::get<std::int64_t>(*value) : 0;
}

} // namespace

bool TQDReplica::SynchronizeStart(const std::string& PathToDB,
                                  const std::vector<const ClassDescriptor*>& Tables)
{
    if (slave_ || master_.QDProtocol() != TProtocol::SynopseHTTP || !master_.Model) {
        return false;
    }
    slave_ = TQDConnection::CreateLocal(PathToDB);
    slave_->Model = master_.Model;
    tables_ = Tables;
    master_.replica_ = this;
    // With a master not yet connected, the slave is only prepared and holds nothing new until
    // Synchronize is called.
    if (master_.Connected()) {
        Synchronize();
    }
    return true;
}

// May be called again or without a start, as the destructor does. The master's pointer is cleared
// only if it still names this replica.
void TQDReplica::SynchronizeStop()
{
    if (slave_) {
        slave_->Disconnect();
        slave_.reset();
    }
    tables_.clear();
    if (master_.replica_ == this) {
        master_.replica_ = nullptr;
    }
}

// Null without a replica, without a slave or while the slave is not connected, so callers must be
// ready for null.
TSQLRest* TQDConnection::ReplicaClient() const
{
    TQDConnection* slave = replica_ ? replica_->Slave() : nullptr;
    return slave && slave->Connected() ? slave->RestClient() : nullptr;
}

bool TQDConnection::ReplicaKeeps(const std::vector<const ClassDescriptor*>& tables) const
{
    return replica_ && replica_->IsSynchronizedTables(tables);
}

// Tables are compared by descriptor address, and a single one outside the list makes the answer
// false.
bool TQDReplica::IsSynchronizedTables(const std::vector<const ClassDescriptor*>& Tables) const
{
    return slave_ && !Tables.empty() &&
           std::all_of(Tables.begin(), Tables.end(), [&](const ClassDescriptor* table) {
               return std::find(tables_.begin(), tables_.end(), table) != tables_.end();
           });
}

void TQDReplica::Synchronize()
{
    if (!slave_) {
        return;
    }
    if (!slave_->Connected()) {
        slave_->Connect();
    }
    for (const auto* table : tables_) {
        const int index = master_.Model->GetTableIndex(*table);
        // Tables outside the model or without a version column are passed over silently, as there
        // is nothing to compare.
        if (index >= 0 && master_.Model->Props(static_cast<std::size_t>(index)).VersionColumn() != nullptr) {
            SynchronizeTable(static_cast<std::size_t>(index));
        }
    }
}

// The highest version the slave holds for the table: that of its rows, or of the last
// deletion it applied.
std::int64_t TQDReplica::KnownVersion(std::size_t tableIndex)
{
    // The cast relies on the slave having been made by CreateLocal, whose client is the local
    // SQLite store.
    auto& db = static_cast<TSQLRestLocal&>(*slave_->RestClient()).DB();
    const auto& props = master_.Model->Props(tableIndex);
    std::int64_t known = IntegerOf(
        db.ValueOf("SELECT max(" + props.VersionColumn()->Name() + ") FROM " + props.SQLTableName()));
    if (master_.Model->GetTableIndex(TSQLRecordTableDeleted::StaticClass()) >= 0) {
        // A deletion's ID serves as its version. With rows up to 40 and an applied deletion 45,
        // the result is 45, and that deletion is not fetched again.
        known = std::max(
            known, IntegerOf(db.ValueOf("SELECT max(ID) FROM TableDeleted WHERE Deleted>=? AND Deleted<?",
                                        {TableBound(tableIndex), TableBound(tableIndex + 1)})));
    }
    return known;
}

void TQDReplica::ApplyDeletions(std::size_t tableIndex, std::int64_t known)
{
    if (master_.Model->GetTableIndex(TSQLRecordTableDeleted::StaticClass()) < 0) {
        return;
    }
    auto& db = static_cast<TSQLRestLocal&>(*slave_->RestClient()).DB();
    const auto& props = master_.Model->Props(tableIndex);
    const auto deletions = master_.RestClient()->RetrieveList(
        TSQLRecordTableDeleted::StaticClass(), "ID>? AND Deleted>=? AND Deleted<?",
        {Value(known), Value(TableBound(tableIndex)), Value(TableBound(tableIndex + 1))});
    for (const auto& deletion : deletions) {
        const auto deleted = static_cast<const TSQLRecordTableDeleted&>(*deletion).Deleted;
        // Taking the table's bound away from Deleted leaves the ID of the row.
        db.Execute("DELETE FROM " + props.SQLTableName() + " WHERE ID=?", {deleted - TableBound(tableIndex)});
        // Kept in the slave under the master's ID, because KnownVersion reads it at the next
        // synchronisation.
        db.Execute("INSERT OR REPLACE INTO TableDeleted (ID, Deleted) VALUES (?,?)", {deletion->ID, deleted});
    }
}

// The rows are written as the master holds them (its versions and stamps), which the ORM's
// own writes would replace with the slave's.
void TQDReplica::SynchronizeTable(std::size_t tableIndex)
{
    auto& db = static_cast<TSQLRestLocal&>(*slave_->RestClient()).DB();
    TSQLRest& master = *master_.RestClient();
    const auto& props = master_.Model->Props(tableIndex);
    const std::int64_t known = KnownVersion(tableIndex);
    const auto rows =
        master.RetrieveList(props.Table(), props.VersionColumn()->Name() + ">?", {Value(known)});
    const auto positions = props.ColumnPositions({}, true);
    // Names, marks and values must keep the same order, ID first: two columns Nom and Ville give
    // "ID,Nom,Ville" and "?,?,?".
    std::string names = "ID";
    std::string marks = "?";
    for (const auto position : positions) {
        names += "," + props.Columns()[position].Name();
        marks += ",?";
    }
    const std::string sql =
        "INSERT OR REPLACE INTO " + props.SQLTableName() + " (" + names + ") VALUES (" + marks + ")";
    SqliteTransaction transaction(db);
    // Deletions come before the rows: in the other order, a row whose ID was deleted and then used
    // again would be removed just after it was written. Both share the transaction, so the known
    // version advances only with Commit.
    ApplyDeletions(tableIndex, known);
    for (const auto& row : rows) {
        // The blobs must be in the record before SqlValuesOf reads it.
        master.RetrieveBlobFields(*row);
        std::vector<SqlValue> values{row->ID};
        for (auto& value : props.SqlValuesOf(*row, positions)) {
            values.push_back(std::move(value));
        }
        db.Execute(sql, values);
    }
    transaction.Commit();
}

bool TQDReplica::CopyTableToSlave(const std::string& TableName, const std::string& FormatSQLWhere,
                                  const std::string& aCustomFieldsCSV,
                                  const std::vector<Value>& BoundsSQLWhere)
{
    const int index = master_.Model ? master_.Model->GetTableIndex(TableName) : -1;
    if (!slave_ || index < 0) {
        return false;
    }
    if (!slave_->Connected()) {
        slave_->Connect();
    }
    const auto& table = master_.Model->Props(static_cast<std::size_t>(index)).Table();
    TSQLRest& master = *master_.RestClient();
    TSQLRest& slave = *slave_->RestClient();
    // The clause and the field list apply to this read on the master; the blobs are then fetched
    // for each row whatever the field list names.
    const auto rows = master.RetrieveList(table, FormatSQLWhere, BoundsSQLWhere, aCustomFieldsCSV);
    TSQLBatch batch(slave, table, BatchTransactionParLigne(slave, 5000));
    for (const auto& row : rows) {
        master.RetrieveBlobFields(*row);
        batch.Add(*row, true, true);
    }
    slave.BatchSend(batch);
    return true;
}

} // namespace ardela::data
