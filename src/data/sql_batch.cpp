/*
 * Collects inserts, updates and deletes on one table as a list of pending operations, without
 * running any SQL itself. The constructor turns the table into its position in the model, and
 * later calls find the column properties through that position. Column values are read from the
 * record at the time of the call.
 */
#include "data/sql_batch.h"

#include "data/qd_exceptions.h"
#include "data/sql_rest.h"

namespace ardela::data {

TSQLBatch::TSQLBatch(TSQLRest& rest, const ClassDescriptor& table, std::size_t automaticTransactionPerRow)
    : rest_(rest), perRow_(automaticTransactionPerRow)
{
    const int index = rest.Model().GetTableIndex(table);
    // Tested before the cast below, which would turn -1 into a huge position.
    if (index < 0) {
        throw EQDConnection("La table \"" + TSQLRecord::SQLTableNameOf(table) +
                            "\" n'existe pas dans le modèle");
    }
    table_ = static_cast<std::size_t>(index);
}

std::size_t TSQLBatch::Push(Operation operation)
{
    operations_.push_back(std::move(operation));
    // The position of the operation just added, so the first one answers 0.
    return operations_.size() - 1;
}

std::size_t TSQLBatch::Add(const TSQLRecord& record, bool sendData, bool forceID)
{
    const auto& props = rest_.Model().Props(table_);
    Operation operation{Kind::Add, table_, forceID ? record.ID : 0, {}, {}};
    if (sendData) {
        operation.columns = props.ColumnPositions({}, true);
        operation.values = props.SqlValuesOf(record, operation.columns);
    }
    return Push(std::move(operation));
}

std::size_t TSQLBatch::Update(const TSQLRecord& record, const std::vector<std::string>& fields)
{
    const auto& props = rest_.Model().Props(table_);
    Operation operation{Kind::Update, table_, record.ID, props.ColumnPositions(fields, false), {}};
    operation.values = props.SqlValuesOf(record, operation.columns);
    return Push(std::move(operation));
}

std::size_t TSQLBatch::Delete(TID id)
{
    return Push({Kind::Delete, table_, id, {}, {}});
}

} // namespace ardela::data
