#include "data/datasets/qd_answer.h"

#include "data/connection/qd_exceptions.h"
#include "data/stores/outside_json.h"
#include "foundation/text/base64.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace ardela::data {

using foundation::Value;

namespace {

constexpr std::string_view kBlobMark = "\xEF\xBF\xB0"; // U+FFF0

Value CellOf(const nlohmann::json& cell)
{
    if (cell.is_number_integer()) {
        return Value(cell.get<std::int64_t>());
    }
    if (cell.is_number()) {
        return Value(cell.get<double>());
    }
    if (cell.is_string()) {
        const auto& text = cell.get_ref<const std::string&>();
        if (text.starts_with(kBlobMark)) {
            const std::string bytes = foundation::Base64Decode(text.substr(kBlobMark.size()));
            return Value(foundation::Bytes(bytes.begin(), bytes.end()));
        }
        return Value(text);
    }
    return Value::Null();
}

// The type that the column's values show; texts as wide as their longest value, at least 254.
TQDFieldDef ColumnOf(std::string name, const std::vector<std::vector<Value>>& rows, std::size_t column)
{
    TQDFieldDef def{std::move(name), TFieldType::ftString, 254};
    for (const auto& row : rows) {
        const Value& value = row[column];
        switch (value.Kind()) {
        case foundation::ValueKind::Int64:
            def.DataType = TFieldType::ftLargeint;
            def.Size = 0;
            return def;
        case foundation::ValueKind::Double:
            def.DataType = TFieldType::ftFloat;
            def.Size = 0;
            return def;
        case foundation::ValueKind::Blob:
            def.DataType = TFieldType::ftBlob;
            def.Size = 0;
            return def;
        case foundation::ValueKind::Text:
            def.Size = std::max(def.Size, static_cast<int>(value.Get<std::string>()->size()));
            break;
        default:
            break;
        }
    }
    return def;
}

bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '"' || c == '[' ||
           c == ']';
}

// Reads the table; nlohmann's errors on members of another type are left to the caller.
TQDAnswer ReadAnswerOf(const std::string& json)
{
    const auto table = ParseOutsideJson(json);
    if (!table.is_object() || !table.contains("fieldCount") || !table.contains("values") ||
        !table["values"].is_array()) {
        throw EQDConnection("Réponse incorrecte du serveur : " + json.substr(0, 200));
    }
    const auto columns = table["fieldCount"].get<std::size_t>();
    const auto& values = table["values"];
    TQDAnswer answer;
    if (columns == 0) {
        return answer;
    }
    for (std::size_t i = columns; i + columns <= values.size(); i += columns) {
        std::vector<Value> row;
        row.reserve(columns);
        for (std::size_t c = 0; c < columns; ++c) {
            row.push_back(CellOf(values[i + c]));
        }
        answer.Rows.push_back(std::move(row));
    }
    for (std::size_t c = 0; c < columns && c < values.size(); ++c) {
        answer.Columns.push_back(ColumnOf(values[c].get<std::string>(), answer.Rows, c));
    }
    return answer;
}

} // namespace

TQDAnswer ReadAnswer(const std::string& json)
{
    return ReadServerAnswer([&] { return ReadAnswerOf(json); });
}

namespace {

// Where the keyword stands alone (not inside an identifier) from `from` on; npos when nowhere.
std::size_t KeywordAt(const std::string& sql, const std::string& upper, const std::string& keyword,
                      std::size_t from)
{
    for (std::size_t at = upper.find(keyword, from); at != std::string::npos;
         at = upper.find(keyword, at + keyword.size())) {
        const std::size_t after = at + keyword.size();
        if ((at == 0 || !IsIdentifierChar(sql[at - 1])) &&
            (after >= sql.size() || !IsIdentifierChar(sql[after]))) {
            return at;
        }
    }
    return std::string::npos;
}

// The identifier after the blanks from `at`, without its quotes; empty when none stands there.
std::string IdentifierAt(const std::string& sql, std::size_t at)
{
    const std::size_t start = sql.find_first_not_of(" \t\r\n", at);
    if (start == std::string::npos) {
        return {};
    }
    std::size_t end = start;
    while (end < sql.size() && IsIdentifierChar(sql[end])) {
        ++end;
    }
    std::string name = sql.substr(start, end - start);
    std::erase_if(name, [](char c) { return c == '"' || c == '[' || c == ']'; });
    return name;
}

std::string Upper(const std::string& sql)
{
    std::string upper = sql;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

} // namespace

std::string TableNameOfSQL(const std::string& sql)
{
    const std::size_t at = KeywordAt(sql, Upper(sql), "FROM", 0);
    return at == std::string::npos ? std::string() : IdentifierAt(sql, at + 4);
}

std::vector<std::string> TableNamesOfSQL(const std::string& sql)
{
    const std::string upper = Upper(sql);
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const std::string keyword : {"FROM", "JOIN"}) {
        for (std::size_t at = KeywordAt(sql, upper, keyword, 0); at != std::string::npos;
             at = KeywordAt(sql, upper, keyword, at + 4)) {
            if (std::string name = IdentifierAt(sql, at + 4); !name.empty()) {
                found.emplace_back(at, std::move(name));
            }
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [at, name] : found) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

} // namespace ardela::data
