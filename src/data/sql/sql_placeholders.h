#pragma once

#include "data/sql/sql_value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {
class Value;
}

namespace ardela::data {

// One piece of an SQL text as the placeholder tokenizer sees it.
struct SqlToken {
    enum class Kind {
        Code,         // SQL outside literals and comments
        Literal,      // '...' string, or "...", `...`, [...] identifier: copied untouched
        LineComment,  // -- up to the end of the line (without the line end)
        BlockComment, // /* ... */
        Placeholder,  // :name (Text holds the name)
        Inline,       // :(value): (Text holds the value as written)
    };
    Kind kind;
    std::string text;
};

// An SQL text with every value as a "?" and the values to bind, in order.
struct BoundSql {
    std::string sql;
    std::vector<SqlValue> values;
};

// A text as an SQL string literal: between single quotes, each quote inside doubled.
std::string QuoteSqlText(std::string_view value);

// A value as an SQL literal: NULL, 1/0, numbers with ".", the rest quoted (quotes doubled),
// blobs as X'..'.
std::string ValueToSQLString(const foundation::Value& value);

// A name as an SQL identifier: between double quotes, each double quote inside doubled.
std::string QuoteSqlIdentifier(std::string_view name);

// Knows the literals and comments of SQL: a ':' or '?' inside them is no parameter.
class SqlPlaceholders {
public:
    static std::vector<SqlToken> Tokenize(std::string_view sql);

    // The ":name" placeholders, each once, in order of first appearance.
    static std::vector<std::string> Names(std::string_view sql);

    // CR LF outside literals becomes one blank, line comments go, and the text is trimmed of
    // characters up to the blank (a line comment would otherwise swallow the lines after it).
    static std::string Normalise(std::string_view sql);

    // The normalised text in which each placeholder that `inlineOf` knows is replaced by the
    // inline form it gives; an unknown name stays as written.
    static std::string Inline(std::string_view sql,
                              const std::function<std::optional<std::string>(const std::string&)>& inlineOf);

    // The inline values and the bare "?" of the code turned into bound values in text order;
    // the bare "?" take `positional` in order. Raises when the counts differ.
    static BoundSql ToBound(std::string_view sql, const std::vector<SqlValue>& positional = {});

    // The inline form of a text.
    static std::string InlineText(std::string_view value);
    // The inline form of an integer.
    static std::string InlineInteger(std::int64_t value);
};

} // namespace ardela::data
