/*
 * Turns a column's value into text by testing in turn the alternatives of the variant that ToSql
 * returns; one that matches none gives no text.
 */
#include "data/orm/column_text.h"

#include "foundation/text/base64.h"

#include <charconv>

namespace ardela::data {

std::optional<std::string> ColumnText(const TSQLColumn& column, const foundation::Persistent& record)
{
    const SqlValue value = column.ToSql(record);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*integer);
    }
    if (const auto* number = std::get_if<double>(&value)) {
        char buffer[32];
        // Without a precision, to_chars needs at most 24 characters for a double, so the buffer
        // suffices.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, *number).ptr;
        return std::string(buffer, end);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* blob = std::get_if<SqlBlob>(&value)) {
        return foundation::Base64Encode(blob->bytes);
    }
    return std::nullopt;
}

} // namespace ardela::data
