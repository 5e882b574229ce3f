#include "data/orm/sql_table.h"

#include "data/connection/qd_exceptions.h"
#include "foundation/text/base64.h"
#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>

namespace ardela::data {

namespace {

constexpr std::string_view kBlobMark = "\xEF\xBF\xB0"; // U+FFF0, as the result table marks blobs

TSQLDBFieldType TypeOf(const nlohmann::json& value)
{
    if (value.is_number_integer()) {
        return TSQLDBFieldType::ftInt64;
    }
    if (value.is_number()) {
        return TSQLDBFieldType::ftDouble;
    }
    if (value.is_string()) {
        return value.get_ref<const std::string&>().starts_with(kBlobMark) ? TSQLDBFieldType::ftBlob
                                                                          : TSQLDBFieldType::ftUTF8;
    }
    return TSQLDBFieldType::ftUnknown;
}

TSQLTable::Cell CellOf(const nlohmann::json& value)
{
    if (value.is_null()) {
        return {};
    }
    if (!value.is_string()) {
        return {false, false, value.dump()};
    }
    const auto& text = value.get_ref<const std::string&>();
    if (text.starts_with(kBlobMark)) {
        return {false, true, foundation::Base64Decode(std::string_view(text).substr(kBlobMark.size()))};
    }
    return {false, false, text};
}

} // namespace

TSQLTable TSQLTable::FromJson(const std::string& json)
{
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object() || !document.contains("fieldCount") || !document.contains("values") ||
        !document["values"].is_array()) {
        throw EQDConnection("Résultat de requête illisible");
    }
    const auto fields = document["fieldCount"].get<std::size_t>();
    const auto& values = document["values"];
    if (values.size() < fields || (fields > 0 && values.size() % fields != 0)) {
        throw EQDConnection("Résultat de requête illisible");
    }
    TSQLTable table;
    table.types_.assign(fields, TSQLDBFieldType::ftUnknown);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i < fields) {
            table.names_.push_back(values[i].get<std::string>());
            continue;
        }
        auto& type = table.types_[i % fields];
        if (type == TSQLDBFieldType::ftUnknown) {
            type = TypeOf(values[i]);
        }
        table.cells_.push_back(CellOf(values[i]));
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
