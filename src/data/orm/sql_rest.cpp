/*
 * Copies a record's blob columns from or to the store, one RetrieveBlob or UpdateBlob call per
 * column.
 */
#include "data/orm/sql_rest.h"

namespace ardela::data {

// The record's ID must already be set, as it selects the row; a class outside the model raises in
// Props.
void TSQLRest::RetrieveBlobFields(TSQLRecord& record)
{
    for (const auto& column : Model().Props(record.ClassType()).Columns()) {
        if (column.IsBlob()) {
            column.Property().SetValue(
                record, foundation::Value(RetrieveBlob(record.ClassType(), record.ID, column.Name())));
        }
    }
}

void TSQLRest::UpdateBlobFields(const TSQLRecord& record)
{
    for (const auto& column : Model().Props(record.ClassType()).Columns()) {
        if (column.IsBlob()) {
            UpdateBlob(record.ClassType(), record.ID, column.Name(),
                       BytesOf(column.Property().GetValue(record)));
        }
    }
}

} // namespace ardela::data
