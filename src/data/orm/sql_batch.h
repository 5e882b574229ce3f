#pragma once

#include "data/orm/sql_record.h"
#include "data/sql/sql_value.h"

#include <string>
#include <utility>
#include <vector>

namespace ardela::data {

class TSQLRest;

// Writes collected on the client and sent at once. With an automatic transaction every N rows,
// the store commits every N operations; with 0 the whole batch is one transaction (or the
// caller's, when one is open).
class TSQLBatch {
public:
    enum class Kind { Add, Update, Delete };
    struct Operation {
        Kind kind;
        std::size_t table;
        TID id;
        std::vector<std::size_t> columns; // positions in the table's columns
        std::vector<SqlValue> values;
    };

    TSQLBatch(TSQLRest& rest, const ClassDescriptor& table, std::size_t automaticTransactionPerRow = 0);

    TSQLRest& Rest() const { return rest_; }
    std::size_t AutomaticTransactionPerRow() const { return perRow_; }
    // Answers the operation's position in the batch.
    std::size_t Add(const TSQLRecord& record, bool sendData = true, bool forceID = false);
    std::size_t Update(const TSQLRecord& record, const std::vector<std::string>& fields = {});
    std::size_t Delete(TID id);
    // The row of another table of the model.
    std::size_t Delete(const ClassDescriptor& table, TID id);
    std::size_t Count() const { return operations_.size(); }
    const std::vector<Operation>& Operations() const { return operations_; }
    // Hands the operations to the store that sends them; the batch is empty afterwards.
    std::vector<Operation> TakeOperations() { return std::exchange(operations_, {}); }

private:
    std::size_t Push(Operation operation);

    TSQLRest& rest_;
    std::size_t table_;
    std::size_t perRow_;
    std::vector<Operation> operations_;
};

} // namespace ardela::data
