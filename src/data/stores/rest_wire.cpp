/*
 * Translates values, rows and batches to and from the JSON exchanged with the server. Writers and
 * readers come in pairs that must change together: FromSqlValue with ToSqlValue for cells, Row
 * with Fill for records, Batch with BatchOf for lists of operations, the larger forms being built
 * from the smaller. InlineWhere stands apart and writes bound values into a where-clause. No state
 * is kept between calls, and input that does not fit the expected form is raised as EQDConnection.
 */
#include "data/stores/rest_wire.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/outside_json.h"
#include "data/orm/sql_column.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_placeholders.h"
#include "foundation/text/base64.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace ardela::data {

using nlohmann::ordered_json;

namespace {

// ToSqlValue takes a string that begins with these three bytes for a blob, so both directions must
// use the same mark.
constexpr std::string_view kBlobMark = "\xEF\xBF\xB0"; // U+FFF0

// The inline form of the value that the local kind would bind for it.
std::string InlineOf(const SqlValue& value)
{
    if (std::holds_alternative<SqlBlob>(value)) {
        throw EQDConnection("Un blob ne peut pas être passé en paramètre en ligne");
    }
    return ":(" + ValueToSQLString(ValueFromSql(value)) + "):";
}

// Delete leaves the switch for the final return. A kind added to the enum needs its own case here,
// or it would travel as DELETE.
const char* MethodOf(TSQLBatch::Kind kind)
{
    switch (kind) {
    case TSQLBatch::Kind::Add:
        return "POST";
    case TSQLBatch::Kind::Update:
        return "PUT";
    case TSQLBatch::Kind::Delete:
        break;
    }
    return "DELETE";
}

} // namespace

ordered_json RestWire::FromSqlValue(const SqlValue& value)
{
    // The JSON type follows the type held, so an integer 3 and a double 3.0 stay distinct on the
    // wire. A value that matches none of the tests ends as null.
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        return *integer;
    }
    if (const auto* number = std::get_if<double>(&value)) {
        return *number;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* blob = std::get_if<SqlBlob>(&value)) {
        return std::string(kBlobMark) + foundation::Base64Encode(blob->bytes);
    }
    return nullptr;
}

SqlValue RestWire::ToSqlValue(const ordered_json& value)
{
    // Integers go first because is_number also accepts them, and 3 would otherwise come back as
    // the double 3.0.
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_boolean()) {
        // There is no boolean among the SQL values written by FromSqlValue, so true becomes 1 and
        // false 0.
        return std::int64_t{value.get<bool>() ? 1 : 0};
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.starts_with(kBlobMark)) {
            return SqlBlob{foundation::Base64Decode(std::string_view(text).substr(kBlobMark.size()))};
        }
        return text;
    }
    if (value.is_null()) {
        return nullptr;
    }
    // Arrays and objects end here. The text is cut to 200 bytes to keep the message short.
    throw EQDConnection("Valeur JSON inattendue : " + value.dump().substr(0, 200));
}

ordered_json RestWire::Row(const TSQLRecordProperties& props, TID id, const std::vector<std::size_t>& columns,
                           const std::vector<SqlValue>& values)
{
    ordered_json row = ordered_json::object();
    // ID 0 means that the row names no ID. The object keeps insertion order, so an ID that is
    // present comes first.
    if (id != 0) {
        row["ID"] = id;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // values runs parallel to columns: values[i] belongs to columns[i]. A shorter list raises
        // std::out_of_range through at instead of being read past its end.
        row[props.Columns().at(columns[i]).Name()] = FromSqlValue(values.at(i));
    }
    return row;
}

ordered_json RestWire::Row(const TSQLRecord& record, const TSQLRecordProperties& props,
                           const std::vector<std::size_t>& columns)
{
    return Row(props, record.ID, columns, props.SqlValuesOf(record, columns));
}

std::vector<std::string> RestWire::Fill(const ordered_json& row, const TSQLRecordProperties& props,
                                        TSQLRecord& record)
{
    // Members are applied one by one, so an error in a later member leaves the earlier ones
    // already set in the record. Columns absent from the row keep their former value.
    if (!row.is_object()) {
        throw EQDConnection("Enregistrement attendu pour la table " + props.SQLTableName());
    }
    std::vector<std::string> names;
    for (const auto& [name, member] : row.items()) {
        if (name == "ID") {
            if (!member.is_number_integer()) {
                throw EQDConnection("ID attendu comme nombre entier dans la table " + props.SQLTableName());
            }
            record.ID = member.get<TID>();
            // The ID is no column, so it is left out of the names: a row holding only an ID
            // answers an empty list, which LotDe uses to tell that no data was sent.
            continue;
        }
        const auto* column = props.Find(name);
        if (column == nullptr) {
            throw EQDConnection("Colonne " + name + " inconnue dans la table " + props.SQLTableName());
        }
        try {
            column->FromSql(record, ToSqlValue(member));
        } catch (const EQDConnection&) {
            throw;
        } catch (const foundation::Error& e) {
            // A value out of its column's form is the answer's fault, reported as such.
            throw EQDConnection("Valeur de la colonne " + name + " de la table " + props.SQLTableName() +
                                " invalide : " + e.what());
        }
        names.push_back(column->Name());
    }
    return names;
}

std::string RestWire::InlineWhere(const std::string& where, const std::vector<foundation::Value>& values)
{
    std::string out;
    std::size_t next = 0;
    for (const auto& token : SqlPlaceholders::Tokenize(where)) {
        if (token.kind != SqlToken::Kind::Code) {
            // Tokens other than code are put back as written, with the colons and brackets that
            // the tokenizer took off. A "?" inside them therefore uses up no value.
            out += token.kind == SqlToken::Kind::Placeholder ? ":" + token.text
                   : token.kind == SqlToken::Kind::Inline    ? ":(" + token.text + "):"
                                                             : token.text;
            continue;
        }
        for (const char c : token.text) {
            if (c != '?') {
                out.push_back(c);
            } else if (next < values.size()) {
                // Values are used from left to right: "Age>? AND Level=?" with 18 and 3 becomes
                // "Age>:(18): AND Level=:(3):".
                out += InlineOf(SqlFromValue(values[next++]));
            } else {
                throw EQDConnection("Paramètre ? sans valeur dans la requête");
            }
        }
    }
    // The count must match exactly; a value left over raises just as a missing one does.
    if (next != values.size()) {
        throw EQDConnection("Trop de valeurs pour les paramètres ? de la requête");
    }
    return out;
}

ordered_json RestWire::Batch(const TSQLModel& model, std::size_t perRow,
                             const std::vector<TSQLBatch::Operation>& operations)
{
    // the batch names its first table; a row of another one names its own, so that a batch of one
    // table keeps the form every server reads
    ordered_json out;
    out["Table"] = operations.empty() ? std::string() : model.Props(operations.front().table).SQLTableName();
    out["AutomaticTransactionPerRow"] = perRow;
    ordered_json list = ordered_json::array();
    for (const auto& operation : operations) {
        ordered_json item;
        item["Method"] = MethodOf(operation.kind);
        item["ID"] = operation.id;
        if (operation.table != operations.front().table) {
            item["Table"] = model.Props(operation.table).SQLTableName();
        }
        if (operation.kind != TSQLBatch::Kind::Delete) {
            // The ID is passed as 0 because the item already carries it, so it is not repeated
            // among the values.
            item["Values"] = Row(model.Props(operation.table), 0, operation.columns, operation.values);
        }
        list.push_back(std::move(item));
    }
    out["Operations"] = std::move(list);
    return out;
}

std::unique_ptr<TSQLBatch> RestWire::BatchOf(TSQLRest& rest, const ordered_json& batch)
{
    try {
        // LotDe reads members with at and get, which throw nlohmann's errors on a missing or
        // mistyped member. They are turned into code 400 here, while an EQDConnection from LotDe
        // passes unchanged.
        return LotDe(rest, batch);
    } catch (const nlohmann::json::exception& e) {
        throw EQDConnection(std::string("Lot mal formé : ") + e.what(), 400);
    }
}

std::unique_ptr<TSQLBatch> RestWire::LotDe(TSQLRest& rest, const ordered_json& batch)
{
    const auto& operations = batch.at("Operations");
    if (!operations.is_array()) {
        throw EQDConnection("Les opérations du lot ne sont pas une liste");
    }
    // The return type is spelled out so that the model's own entry is handed back by reference
    // rather than copied.
    const auto tableDe = [&](const std::string& nom) -> const TSQLRecordProperties& {
        const int index = rest.Model().GetTableIndex(nom);
        if (index < 0) {
            throw EQDConnection("La table \"" + nom + "\" n'existe pas dans le modèle");
        }
        return rest.Model().Props(static_cast<std::size_t>(index));
    };
    // Comes before the table is looked up, because Batch writes an empty table name when it has no
    // operation.
    if (operations.empty()) {
        return nullptr;
    }
    // a number that is no integer (1e42) would be converted out of range
    const auto entier = [](const ordered_json& valeur, const char* nom) {
        if (!valeur.is_number_integer()) {
            throw EQDConnection(std::string("Lot mal formé : ") + nom + " n'est pas un entier", 400);
        }
        // An unsigned value above the signed range wraps: 18446744073709551615 becomes -1, and the
        // cast to a 64-bit size_t restores it.
        return valeur.get<std::int64_t>();
    };
    const auto& premiere = tableDe(batch.at("Table").get<std::string>());
    // the largest count (no automatic commit) comes back whole through the signed integer
    const auto parTransaction = static_cast<std::size_t>(
        entier(batch.at("AutomaticTransactionPerRow"), "AutomaticTransactionPerRow"));
    auto out = std::make_unique<TSQLBatch>(rest, premiere.Table(), parTransaction);
    for (const auto& item : operations) {
        const auto table = item.find("Table");
        const auto& props = table == item.end() ? premiere : tableDe(table->get<std::string>());
        const auto method = item.at("Method").get<std::string>();
        const TID id = entier(item.at("ID"), "ID");
        // Handled before Fill, since Batch writes no "Values" for a delete.
        if (method == "DELETE") {
            out->Delete(props.Table(), id);
            continue;
        }
        auto record = TSQLRecord::CreateOf(props.Table());
        record->ID = id;
        const auto names = Fill(item.at("Values"), props, *record);
        if (method == "POST") {
            // The flags of the original Add are rebuilt from the item: no column means that no
            // data was sent, and ID 0 means that the ID was not forced.
            out->Add(*record, !names.empty(), id != 0);
        } else if (method == "PUT") {
            out->Update(*record, names);
        } else {
            throw EQDConnection("Opération de lot inconnue : " + method);
        }
    }
    return out;
}

ordered_json RestWire::Parse(const std::string& text)
{
    auto json = ParseOutsideOrderedJson(text);
    if (json.is_discarded()) {
        throw EQDConnection("Réponse JSON invalide : " + text.substr(0, 200));
    }
    return json;
}

} // namespace ardela::data
