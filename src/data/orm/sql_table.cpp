#include "data/orm/sql_table.h"

#include "data/connection/qd_exceptions.h"
#include "data/stores/outside_json.h"
#include "foundation/text/base64.h"
#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>

namespace ardela::data {

namespace {

constexpr std::string_view kBlobMark = "\xEF\xBF\xB0"; // U+FFF0, as the result table marks blobs

[[noreturn]] void Unreadable()
{
    throw EQDConnection("Résultat de requête illisible");
}

TSQLTable::Cell CellOf(const nlohmann::json& value)
{
    if (value.is_null()) {
        return {};
    }
    if (value.is_number_integer()) {
        return {false, TSQLDBFieldType::ftInt64, value.dump()};
    }
    if (value.is_number()) {
        return {false, TSQLDBFieldType::ftDouble, value.dump()};
    }
    if (!value.is_string()) {
        Unreadable();
    }
    const auto& text = value.get_ref<const std::string&>();
    if (text.starts_with(kBlobMark)) {
        return {false, TSQLDBFieldType::ftBlob,
                foundation::Base64Decode(std::string_view(text).substr(kBlobMark.size()))};
    }
    return {false, TSQLDBFieldType::ftUTF8, text};
}

} // namespace

TSQLTable TSQLTable::FromJson(const std::string& json)
{
    const auto document = ParseOutsideJson(json);
    if (!document.is_object() || !document.contains("fieldCount") || !document.contains("values") ||
        !document["fieldCount"].is_number_unsigned() || !document["values"].is_array()) {
        Unreadable();
    }
    const auto fields = document["fieldCount"].get<std::size_t>();
    const auto& values = document["values"];
    if (values.size() < fields || (fields == 0 && !values.empty()) ||
        (fields > 0 && values.size() % fields != 0)) {
        Unreadable();
    }
    if (document.contains("rowCount")) {
        const auto& rows = document["rowCount"];
        if (!rows.is_number_unsigned() ||
            (fields > 0 && rows.get<std::size_t>() != values.size() / fields - 1)) {
            Unreadable();
        }
    }
    TSQLTable table;
    table.types_.assign(fields, TSQLDBFieldType::ftUnknown);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i < fields) {
            if (!values[i].is_string()) {
                Unreadable();
            }
            table.names_.push_back(values[i].get<std::string>());
            continue;
        }
        auto cell = CellOf(values[i]);
        auto& type = table.types_[i % fields];
        if (type == TSQLDBFieldType::ftUnknown && !cell.null) {
            type = cell.type;
        }
        table.cells_.push_back(std::move(cell));
    }
    return table;
}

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
