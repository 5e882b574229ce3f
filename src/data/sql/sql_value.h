#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace ardela::data {

// Raw bytes, kept apart from text so that they bind as a blob.
struct SqlBlob {
    std::string bytes;
    bool operator==(const SqlBlob&) const = default;
};

// One value as SQLite stores it: null, integer, floating number, text (UTF-8) or blob.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, SqlBlob>;

inline bool IsNull(const SqlValue& value)
{
    return std::holds_alternative<std::nullptr_t>(value);
}

} // namespace ardela::data
