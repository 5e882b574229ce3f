#pragma once

#include "data/orm/sql_batch.h"
#include "data/orm/sql_model.h"
#include "data/sql/sql_value.h"
#include "foundation/core/value.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace ardela::data {

// The forms in which rows, values and batches travel between the HTTP client of the ORM and the
// server (docs/protocol.md); both sides use these, so what one writes the other reads.
class RestWire {
public:
    // A SQL value as JSON: null, integer, floating number, string, or a blob as the mark U+FFF0
    // followed by its Base64 text (the convention of the JSON result table).
    static nlohmann::ordered_json FromSqlValue(const SqlValue& value);
    static SqlValue ToSqlValue(const nlohmann::ordered_json& value);

    // "ID" then the given columns of the table with their values.
    static nlohmann::ordered_json Row(const TSQLRecordProperties& props, TID id,
                                      const std::vector<std::size_t>& columns,
                                      const std::vector<SqlValue>& values);
    static nlohmann::ordered_json Row(const TSQLRecord& record, const TSQLRecordProperties& props,
                                      const std::vector<std::size_t>& columns);
    // Sets the record's ID (when the row has one) and the columns the row holds; raises on a
    // member that is no column of the table. Answers the names of the columns set.
    static std::vector<std::string> Fill(const nlohmann::ordered_json& row, const TSQLRecordProperties& props,
                                         TSQLRecord& record);

    // The where-clause with each bound "?" written as its inline value ":(v):".
    static std::string InlineWhere(const std::string& where, const std::vector<foundation::Value>& values);

    // A batch as {"Table","AutomaticTransactionPerRow","Operations"}: "Table" is the first
    // operation's table, and an operation on another table carries its own "Table".
    static nlohmann::ordered_json Batch(const TSQLModel& model, std::size_t perRow,
                                        const std::vector<TSQLBatch::Operation>& operations);
    // Refills a batch on the receiving store from that form (none when it holds no operation);
    // raises EQDConnection (400 for a malformed form) on a table the model lacks.
    static std::unique_ptr<TSQLBatch> BatchOf(TSQLRest& rest, const nlohmann::ordered_json& batch);

    // The JSON text of a body; raises EQDConnection on malformed or too deeply nested text.
    static nlohmann::ordered_json Parse(const std::string& text);

private:
    static std::unique_ptr<TSQLBatch> LotDe(TSQLRest& rest, const nlohmann::ordered_json& batch);
};

} // namespace ardela::data
