/*
 * Turns a JSON result table into columns and rows, and finds table names in SQL text by scanning
 * for keywords. The table arrives as one flat list: ValueItems converts each item as it is read,
 * then ReadAnswerOf takes the first items as column names and cuts the rest into rows, from which
 * ColumnOf derives the types. The SQL functions search an upper-case copy for the keywords and cut
 * the names out of the original text at the same offsets, so names keep their case.
 */
#include "data/datasets/qd_answer.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/outside_json.h"
#include "foundation/text/base64.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace ardela::data {

using foundation::Value;

namespace {

constexpr std::string_view kBlobMark = "\xEF\xBF\xB0"; // U+FFF0

// The items as values, in order: numbers, texts and blobs; null and anything else Null.
class ValueItems : public IOutsideJsonItems {
public:
    // `most`: at most that many items, so that they are never moved while they are read.
    explicit ValueItems(std::size_t most)
    {
        values_.reserve(most);
        texts_.reserve(most);
    }
    void Clear() override { values_.clear(); }
    void Add(OutsideJsonItem&& item) override
    {
        switch (item.kind) {
        case OutsideJsonItem::Kind::Integer:
            values_.emplace_back(item.integer);
            break;
        case OutsideJsonItem::Kind::Real:
            values_.emplace_back(item.real);
            break;
        case OutsideJsonItem::Kind::Text:
            if (item.text.starts_with(kBlobMark)) {
                // The mark takes three bytes in UTF-8; what follows it is Base64.
                const std::string bytes =
                    foundation::Base64Decode(std::string_view(item.text).substr(kBlobMark.size()));
                values_.emplace_back(foundation::Bytes(bytes.begin(), bytes.end()));
            } else {
                values_.emplace_back(std::move(item.text));
            }
            break;
        default:
            values_.push_back(Value::Null());
        }
        texts_.push_back(item.kind == OutsideJsonItem::Kind::Text);
    }
    std::vector<Value>& Values() { return values_; }
    // Whether the item was a JSON string (a column name must be one).
    bool WasText(std::size_t i) const { return texts_[i]; }

private:
    std::vector<Value> values_;
    std::vector<bool> texts_;
};

// The type that the column's values show; texts as wide as their longest value, at least 254.
TQDFieldDef ColumnOf(std::string name, const std::vector<std::vector<Value>>& rows, std::size_t column)
{
    // The first number or blob settles the type and ends the scan, while texts only widen the
    // column and let it go on. Sizes are in bytes: texts of 10 and 300 bytes give 300. Without
    // rows, or with Nulls alone, the column stays a string of 254.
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

// Dots, quotes and brackets count as part of a name, so dbo.[Client] is one identifier and the
// FROM inside [FROM] is no keyword.
bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '"' || c == '[' ||
           c == ']';
}

// Reads the table; nlohmann's errors on members of another type are left to the caller.
TQDAnswer ReadAnswerOf(const std::string& json)
{
    // Commas plus one bounds the number of items: [1,2,3] has two commas and three items, and
    // commas elsewhere only raise the figure.
    ValueItems items(static_cast<std::size_t>(std::count(json.begin(), json.end(), ',')) + 1);
    const auto table = ReadOutsideResultTable(json, items);
    if (!table.Object || !table.FieldCount || !table.FieldCount->is_number_unsigned() || !table.HasValues ||
        !table.ValuesIsArray) {
        throw EQDConnection("Réponse incorrecte du serveur : " + json.substr(0, 200));
    }
    const auto columns = table.FieldCount->get<std::size_t>();
    auto& values = items.Values();
    TQDAnswer answer;
    // Must return before the division and the loop below, which would divide by zero and never
    // advance.
    if (columns == 0) {
        return answer;
    }
    answer.Rows.reserve(values.size() / columns);
    // Skips the names and takes complete rows only. With 2 columns and 7 values, rows start at 2
    // and 4, and the value at 6 is left out.
    for (std::size_t i = columns; i + columns <= values.size(); i += columns) {
        answer.Rows.emplace_back(
            std::make_move_iterator(values.begin() + static_cast<std::ptrdiff_t>(i)),
            std::make_move_iterator(values.begin() + static_cast<std::ptrdiff_t>(i + columns)));
    }
    // Runs after the rows are built, because ColumnOf looks at their values. The names were not
    // moved with the rows, so they can still be read here.
    for (std::size_t c = 0; c < columns && c < values.size(); ++c) {
        if (!items.WasText(c) || !values[c].IsText()) {
            throw EQDConnection("Réponse du serveur illisible : le nom de la colonne " +
                                std::to_string(c + 1) + " n'est pas un texte");
        }
        answer.Columns.push_back(ColumnOf(*values[c].Get<std::string>(), answer.Rows, c));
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
    // In SELECT FROMAGE FROM T the hit at 7 is refused because an A follows it; the search resumes
    // at 11 and returns 15.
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
    // A character that cannot be in a name, such as the parenthesis that opens a subquery, stops
    // this at once and gives an empty name.
    while (end < sql.size() && IsIdentifierChar(sql[end])) {
        ++end;
    }
    std::string name = sql.substr(start, end - start);
    std::erase_if(name, [](char c) { return c == '"' || c == '[' || c == ']'; });
    return name;
}

// Works byte by byte and keeps the length, so a position in the copy is the same position in the
// original.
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
    // Both words have four letters, which the at + 4 below relies on.
    for (const std::string keyword : {"FROM", "JOIN"}) {
        for (std::size_t at = KeywordAt(sql, upper, keyword, 0); at != std::string::npos;
             at = KeywordAt(sql, upper, keyword, at + 4)) {
            if (std::string name = IdentifierAt(sql, at + 4); !name.empty()) {
                found.emplace_back(at, std::move(name));
            }
        }
    }
    // The first pass collects every FROM before the second looks for a JOIN: FROM A JOIN B
    // followed by a subquery on C gives A, C, B, which sorting by position turns into A, B, C.
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [at, name] : found) {
        // Compares exactly, so Client and CLIENT both stay.
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

} // namespace ardela::data
