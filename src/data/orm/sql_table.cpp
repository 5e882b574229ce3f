/*
 * Reads a JSON result table into typed cells. The values arrive as one flat array, column names
 * first and then row after row; CellItems collects them during parsing, and FromJson checks the
 * counts, splits off the names, decodes blobs and gives each column a type. A malformed table
 * raises EQDConnection instead of yielding a partial result.
 */
#include "data/orm/sql_table.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/outside_json.h"
#include "foundation/text/base64.h"
#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ardela::data {

namespace {

constexpr std::string_view kBlobMark = "\xEF\xBF\xB0"; // U+FFF0, as the result table marks blobs

[[noreturn]] void Unreadable()
{
    throw EQDConnection("Résultat de requête illisible");
}

// The items as cells, texts as they came (names and blobs are told apart once the column count
// is known); an item that no cell can hold marks the table unreadable.
class CellItems : public IOutsideJsonItems {
public:
    explicit CellItems(std::vector<TSQLTable::Cell>& cells) : cells_(cells) {}

    // Resets the flag along with the cells, so that items dropped here no longer condemn the
    // table.
    void Clear() override
    {
        cells_.clear();
        unreadable_ = false;
    }
    void Add(OutsideJsonItem&& item) override
    {
        TSQLTable::Cell& cell = cells_.emplace_back();
        cell.null = false;
        switch (item.kind) {
        case OutsideJsonItem::Kind::Null:
            cell.null = true;
            break;
        case OutsideJsonItem::Kind::Integer:
            cell.type = TSQLDBFieldType::ftInt64;
            cell.integer = item.integer;
            break;
        case OutsideJsonItem::Kind::Real:
            cell.type = TSQLDBFieldType::ftDouble;
            cell.real = item.real;
            break;
        case OutsideJsonItem::Kind::Text:
            cell.type = TSQLDBFieldType::ftUTF8;
            cell.text = std::move(item.text);
            break;
        // The cell added above stays, but FromJson rejects the whole table once the flag is set.
        default:
            unreadable_ = true;
        }
    }
    bool Unreadable() const { return unreadable_; }

private:
    std::vector<TSQLTable::Cell>& cells_;
    bool unreadable_ = false;
};

} // namespace

// Meant for number cells. The JSON writer gives a real its short round-trip form, 0.1 as "0.1",
// where std::to_string would give "0.100000".
std::string TSQLTable::Cell::NumberText() const
{
    return type == TSQLDBFieldType::ftDouble ? nlohmann::json(real).dump() : std::to_string(integer);
}

TSQLTable TSQLTable::FromJson(const std::string& json)
{
    TSQLTable table;
    auto& values = table.cells_;
    // at most one item per comma: the cells are never moved while they are read
    values.reserve(static_cast<std::size_t>(std::count(json.begin(), json.end(), ',')) + 1);
    CellItems items(values);
    const auto document = ReadOutsideResultTable(json, items);
    if (!document.Object || !document.FieldCount || !document.HasValues ||
        !document.FieldCount->is_number_unsigned() || !document.ValuesIsArray || items.Unreadable()) {
        Unreadable();
    }
    const auto fields = document.FieldCount->get<std::size_t>();
    // With 2 fields, 6 values are two names and two rows of two; 7 values or a single one are
    // refused. Zero fields allow no values, which also keeps i % fields below from dividing by
    // zero.
    if (values.size() < fields || (fields == 0 && !values.empty()) ||
        (fields > 0 && values.size() % fields != 0)) {
        Unreadable();
    }
    // The row count is optional; when present it must match, here 6 / 2 - 1 = 2, the 1 being the
    // row of names.
    if (const auto& rows = document.RowCount) {
        if (!rows->is_number_unsigned() ||
            (fields > 0 && rows->get<std::size_t>() != values.size() / fields - 1)) {
            Unreadable();
        }
    }
    for (std::size_t i = 0; i < fields; ++i) {
        if (values[i].null || values[i].type != TSQLDBFieldType::ftUTF8) {
            Unreadable();
        }
        table.names_.push_back(std::move(values[i].text));
    }
    // From here on, cell i belongs to column i % fields and row i / fields.
    values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(fields));
    table.types_.assign(fields, TSQLDBFieldType::ftUnknown);
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto& cell = values[i];
        // Done before the column type is chosen, so that a column of blobs becomes ftBlob and not
        // ftUTF8. The mark is cut off because only the rest is Base64.
        if (cell.type == TSQLDBFieldType::ftUTF8 && cell.text.starts_with(kBlobMark)) {
            cell.type = TSQLDBFieldType::ftBlob;
            cell.text = foundation::Base64Decode(std::string_view(cell.text).substr(kBlobMark.size()));
        }
        auto& type = table.types_[i % fields];
        // The first cell that is not null decides the type of its column; a column with nothing
        // but nulls, or without rows, stays ftUnknown.
        if (type == TSQLDBFieldType::ftUnknown && !cell.null) {
            type = cell.type;
        }
    }
    return table;
}

// Case is ignored and the first match wins when a query returns the same name twice; -1 when there
// is none.
int TSQLTable::FieldIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (foundation::SameText(names_[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TSQLDBFieldType TSQLTable::FieldType(std::size_t field) const
{
    return types_.at(field);
}

} // namespace ardela::data
