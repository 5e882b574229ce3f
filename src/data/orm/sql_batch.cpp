/*
 * Queues row writes in memory; nothing is sent from here. Each call resolves a table to its index
 * in the model, takes the record's values as SQL values at that moment, and appends one operation
 * through Push. Changing the record afterwards therefore does not change what was queued.
 */
#include "data/orm/sql_batch.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_rest.h"

namespace ardela::data {

namespace {

// A batch carries the rows of any table of the model, each to its own table.
std::size_t TableOf(const TSQLRest& rest, const TSQLRecord& record, std::size_t batchTable)
{
    // A record whose class is not in the model goes to the batch's own table, whereas IndexOf
    // raises because it has no table to fall back on.
    const int index = rest.Model().GetTableIndex(record.ClassType());
    return index < 0 ? batchTable : static_cast<std::size_t>(index);
}

std::size_t IndexOf(const TSQLRest& rest, const ClassDescriptor& table)
{
    const int index = rest.Model().GetTableIndex(table);
    if (index < 0) {
        throw EQDConnection("La table \"" + TSQLRecord::SQLTableNameOf(table) +
                            "\" n'existe pas dans le modèle");
    }
    return static_cast<std::size_t>(index);
}

} // namespace

TSQLBatch::TSQLBatch(TSQLRest& rest, const ClassDescriptor& table, std::size_t automaticTransactionPerRow)
    : rest_(rest), table_(IndexOf(rest, table)), perRow_(automaticTransactionPerRow)
{}

std::size_t TSQLBatch::Push(Operation operation)
{
    operations_.push_back(std::move(operation));
    // The first operation answers 0, and positions start again from 0 after TakeOperations.
    return operations_.size() - 1;
}

std::size_t TSQLBatch::Add(const TSQLRecord& record, bool sendData, bool forceID)
{
    const std::size_t table = TableOf(rest_, record, table_);
    const auto& props = rest_.Model().Props(table);
    // The record's own ID travels only with forceID. Without sendData the columns and values stay
    // empty.
    Operation operation{Kind::Add, table, forceID ? record.ID : 0, {}, {}};
    if (sendData) {
        operation.columns = props.ColumnPositions({}, true);
        operation.values = props.SqlValuesOf(record, operation.columns);
    }
    return Push(std::move(operation));
}

std::size_t TSQLBatch::Update(const TSQLRecord& record, const std::vector<std::string>& fields)
{
    const std::size_t table = TableOf(rest_, record, table_);
    const auto& props = rest_.Model().Props(table);
    Operation operation{Kind::Update, table, record.ID, props.ColumnPositions(fields, false), {}};
    // Values are read by the positions just computed, which keeps both lists in the same order.
    operation.values = props.SqlValuesOf(record, operation.columns);
    return Push(std::move(operation));
}

std::size_t TSQLBatch::Delete(TID id)
{
    return Push({Kind::Delete, table_, id, {}, {}});
}

std::size_t TSQLBatch::Delete(const ClassDescriptor& table, TID id)
{
    // An unknown table raises before Push, so the batch is left unchanged.
    return Push({Kind::Delete, IndexOf(rest_, table), id, {}, {}});
}

} // namespace ardela::data
