/*
 * Writes the rows of a SQLite statement straight into one JSON string, with no document built in
 * between. The column names are encoded once, then the statement is stepped and each cell takes
 * its JSON form from the storage class SQLite reports for that cell, so one column may mix forms
 * from row to row. Names, text and marked blobs share the same string quoting.
 */
#include "data/orm/json_result_table.h"

#include "data/sql/sqlite_database.h"
#include "foundation/text/base64.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <vector>

namespace ardela::data {

namespace {

constexpr std::string_view kBlobMark = "\xEF\xBF\xB0"; // U+FFF0

void AppendNumber(std::string& out, auto value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A floating number keeps a point or an exponent, so that 2.0 reads back as a floating number.
void AppendFloat(std::string& out, double value)
{
    const std::size_t start = out.size();
    AppendNumber(out, value);
    // The search begins at this number, because earlier cells in the output may hold a point; 2
    // becomes 2.0, while 1e+30 is left as it is.
    if (std::isfinite(value) && out.find_first_of(".e", start) == std::string::npos) {
        out += ".0";
    }
}

void AppendCell(std::string& out, const SqliteStatement& statement, int column)
{
    sqlite3_stmt* s = statement.Handle();
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        AppendNumber(out, static_cast<std::int64_t>(sqlite3_column_int64(s, column)));
        break;
    case SQLITE_FLOAT:
        AppendFloat(out, sqlite3_column_double(s, column));
        break;
    case SQLITE_TEXT:
        AppendJsonString(out, statement.ColumnText(column));
        break;
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(s, column));
        // A zero-length blob comes as a null pointer with size 0, which makes an empty view.
        const std::string_view bytes(data, static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
        AppendJsonString(out, std::string(kBlobMark) + foundation::Base64Encode(bytes));
        break;
    }
    default:
        out += "null";
    }
}

} // namespace

void AppendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        // Unsigned, since where char is signed the bytes of UTF-8 sequences would be negative and
        // pass for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            out += "\\u00";
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

std::string JsonResultTable::Write(SqliteStatement& statement, bool expanded)
{
    const int columns = statement.ColumnCount();
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c) {
        std::string name;
        AppendJsonString(name, statement.ColumnName(c));
        names.push_back(std::move(name));
    }
    std::string out;
    std::size_t rows = 0;
    if (expanded) {
        out.push_back('[');
        while (statement.Step()) {
            out += rows++ == 0 ? "{" : ",{";
            for (int c = 0; c < columns; ++c) {
                if (c > 0) {
                    out.push_back(',');
                }
                out += names[c];
                out.push_back(':');
                AppendCell(out, statement, c);
            }
            out.push_back('}');
        }
        out.push_back(']');
        return out;
    }
    // The names open the values array and the cells follow row by row: columns a and b with one
    // row 1, 2 give {"fieldCount":2,"values":["a","b",1,2],"rowCount":1}. The row count comes last
    // because it is known only after the final step.
    out = "{\"fieldCount\":" + std::to_string(columns) + ",\"values\":[";
    for (int c = 0; c < columns; ++c) {
        out += (c > 0 ? "," : "") + names[c];
    }
    while (statement.Step()) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            out.push_back(',');
            AppendCell(out, statement, c);
        }
    }
    out += "],\"rowCount\":" + std::to_string(rows) + "}";
    return out;
}

} // namespace ardela::data
