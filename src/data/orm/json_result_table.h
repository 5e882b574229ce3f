#pragma once

#include <string>

namespace ardela::data {

class SqliteStatement;

// The rows of a query as the ORM's JSON result table. Expanded: an array of objects, one per
// row, members in column order. Not expanded: {"fieldCount":n,"values":[names..., values...],
// "rowCount":r}. Integers and floating numbers are JSON numbers, text a JSON string, a blob the
// mark U+FFF0 followed by its Base64 text.
class JsonResultTable {
public:
    // Steps the statement (bound already) to its end.
    static std::string Write(SqliteStatement& statement, bool expanded);
};

// Appends the text as a JSON string (quotes included).
void AppendJsonString(std::string& out, std::string_view text);

} // namespace ardela::data
