/*
 * Carries one property between a record, its SQL value and its JSON member. ToSql and FromSql hold
 * the storage rules by property type; ToJson starts from ToSql's result and FromJson hands most
 * members to FromSql, so a change of storage form also reaches the JSON. The two directions have
 * to stay mirror images, branch for branch. SqlFromValue and ValueFromSql do the same work for
 * values that have no column, going by the kind of the value alone.
 */
#include "data/orm/sql_column.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/outside_json.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/text/base64.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace ardela::data {

using foundation::Money;
using foundation::PropertyType;
using foundation::TDateTime;
using foundation::Value;

namespace {

bool IsIntegerStored(PropertyType type)
{
    return foundation::IsOrdinalType(type) || type == PropertyType::NullableInteger;
}

bool IsDateStored(PropertyType type)
{
    return type == PropertyType::DateTime || type == PropertyType::Date || type == PropertyType::Time ||
           type == PropertyType::NullableDateTime;
}

std::string DateText(PropertyType type, TDateTime date)
{
    // No date is stored as an empty text, not as NULL; a null property never gets here because
    // ToSql returns first.
    if (date.IsNoDate()) {
        return {};
    }
    return type == PropertyType::Date ? foundation::DateToISO8601(date)
                                      : foundation::DateTimeToISO8601Text(date);
}

std::int64_t IntegerOf(const SqlValue& value)
{
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return static_cast<std::int64_t>(std::llround(*d));
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        // Empty text counts as 0 without asking Value to convert it. A NULL or a blob also ends as
        // 0, below.
        return s->empty() ? 0 : Value(*s).ToInt64();
    }
    return 0;
}

double FloatOf(const SqlValue& value)
{
    if (const auto* d = std::get_if<double>(&value)) {
        return *d;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*i);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return s->empty() ? 0 : Value(*s).ToDouble();
    }
    return 0;
}

std::string TextOf(const SqlValue& value)
{
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        char buffer[32];
        // Writes the shortest text that reads back as the same double (0.1 gives "0.1"), at most
        // 24 characters. No terminator is added, so the string must end at result.ptr.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return std::string(buffer, result.ptr);
    }
    if (const auto* b = std::get_if<SqlBlob>(&value)) {
        // Raw bytes, not an encoding of them: FromSql reads Blob columns through this function and
        // needs them unchanged.
        return b->bytes;
    }
    return {};
}

Value DateValueOf(const std::string& text)
{
    const auto date = foundation::TryISO8601ToDateTime(text);
    // Text that yields no date becomes kNoDate instead of raising an error.
    return Value(date.value_or(foundation::kNoDate));
}

} // namespace

// Keeps a pointer to the descriptor, which must outlive the column.
TSQLColumn::TSQLColumn(const foundation::PropertyDescriptor& property) : property_(&property) {}

bool TSQLColumn::IsReference() const
{
    return Type() == PropertyType::RecordId || Type() == PropertyType::CascadeId;
}

std::string TSQLColumn::SQLDeclaration() const
{
    if (IsIntegerStored(Type())) {
        return Name() + " INTEGER";
    }
    if (Type() == PropertyType::Float || Type() == PropertyType::Currency) {
        return Name() + " FLOAT";
    }
    // Whatever is neither number nor blob is declared as text, Variant documents included; NOCASE
    // makes comparisons on the column ignore ASCII case.
    return Name() + (IsBlob() ? " BLOB" : " TEXT COLLATE NOCASE");
}

bool TSQLColumn::IsNullable() const
{
    // FromSql keeps a NULL for these types; for the others it is turned into a zero or empty
    // value.
    return Type() == PropertyType::NullableInteger || Type() == PropertyType::NullableDateTime ||
           Type() == PropertyType::NullableText;
}

SqlValue TSQLColumn::ToSql(const foundation::Persistent& record) const
{
    Value value = property_->GetValue(record);
    if (value.IsNull()) {
        return nullptr;
    }
    const PropertyType type = Type();
    if (type == PropertyType::Boolean) {
        // Handled ahead of the integer group so that true is stored as exactly 1.
        return std::int64_t{value.ToBoolean() ? 1 : 0};
    }
    if (IsIntegerStored(type)) {
        return value.ToInt64();
    }
    if (type == PropertyType::Float) {
        return value.ToDouble();
    }
    if (type == PropertyType::Currency) {
        // The amount is stored as a double, and FromSql turns it back with Money::FromDouble.
        return value.ToMoney().ToDouble();
    }
    if (IsDateStored(type)) {
        return DateText(type, value.ToDateTime());
    }
    if (type == PropertyType::Blob) {
        return SqlBlob{FromBytes(BytesOf(value))};
    }
    if (type == PropertyType::Variant) {
        const auto* json = value.Get<nlohmann::json>();
        return json != nullptr ? json->dump() : value.ToText();
    }
    // the value is ours: its text moves instead of being copied
    if (const auto* text = value.Get<std::string>()) {
        // Casting const away is allowed because `value` is declared non-const; if it were const,
        // moving out of it would be undefined behaviour.
        return std::move(const_cast<std::string&>(*text));
    }
    return value.ToText();
}

void TSQLColumn::FromSql(foundation::Persistent& record, const SqlValue& value) const
{
    const PropertyType type = Type();
    // a column added to an existing table reads NULL on the old rows: the type's zero then
    if (IsNull(value) && IsNullable()) {
        property_->SetValue(record, Value::Null());
        return;
    }
    if (type == PropertyType::Boolean) {
        // Any integer other than 0 reads as true. A real is rounded first, so 0.4 reads as false.
        property_->SetValue(record, Value(IntegerOf(value) != 0));
    } else if (IsIntegerStored(type)) {
        property_->SetValue(record, Value(IntegerOf(value)));
    } else if (type == PropertyType::Float) {
        property_->SetValue(record, Value(FloatOf(value)));
    } else if (type == PropertyType::Currency) {
        property_->SetValue(record, Value(Money::FromDouble(FloatOf(value))));
    } else if (IsDateStored(type)) {
        property_->SetValue(record, DateValueOf(TextOf(value)));
    } else if (type == PropertyType::Blob) {
        property_->SetValue(record, Value(ToBytes(TextOf(value))));
    } else if (type == PropertyType::Variant) {
        // an empty text (a NULL or an empty dataset field) is no document: a parse would
        // leave a discarded value that is written back as the text "<discarded>"
        const std::string text = TextOf(value);
        property_->SetValue(record, Value(text.empty() ? nlohmann::json() : ParseOutsideJson(text)));
    } else {
        property_->SetValue(record, Value(TextOf(value)));
    }
}

nlohmann::ordered_json TSQLColumn::ToJson(const foundation::Persistent& record) const
{
    const SqlValue value = ToSql(record);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        // ToSql made the boolean 0 or 1; the column type brings back true or false.
        return Type() == PropertyType::Boolean ? nlohmann::ordered_json(*integer != 0)
                                               : nlohmann::ordered_json(*integer);
    }
    if (const auto* number = std::get_if<double>(&value)) {
        return *number;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        // Parsing the dumped text again nests the Variant as a document instead of a quoted
        // string.
        return Type() == PropertyType::Variant ? ParseOutsideOrderedJson(*text)
                                               : nlohmann::ordered_json(*text);
    }
    if (const auto* blob = std::get_if<SqlBlob>(&value)) {
        // JSON strings must be UTF-8, which arbitrary bytes are not; FromJson decodes the same
        // form.
        return foundation::Base64Encode(blob->bytes);
    }
    return nullptr;
}

void TSQLColumn::FromJson(foundation::Persistent& record, const nlohmann::ordered_json& member) const
{
    const PropertyType type = Type();
    try {
        if (member.is_null()) {
            FromSql(record, nullptr);
        } else if (type == PropertyType::Variant) {
            // Goes through text to change from the ordered to the plain JSON type. It comes before
            // the tests on the member's form, so a Variant keeps a string or a number as such.
            property_->SetValue(record, Value(nlohmann::json::parse(member.dump())));
        } else if (type == PropertyType::Blob) {
            property_->SetValue(record, Value(ToBytes(foundation::Base64Decode(member.get<std::string>()))));
        } else if (type == PropertyType::Currency && member.is_string()) {
            // Parsed straight as Money; through FromSql the text would pass by a double.
            property_->SetValue(record, Value(Money::Parse(member.get<std::string>())));
        } else if (member.is_boolean()) {
            FromSql(record, std::int64_t{member.get<bool>() ? 1 : 0});
        } else if (member.is_number_integer()) {
            // Must precede is_number, which is also true for integers: as a double,
            // 9007199254740993 would lose its last digit.
            FromSql(record, member.get<std::int64_t>());
        } else if (member.is_number()) {
            FromSql(record, member.get<double>());
        } else if (member.is_string()) {
            FromSql(record, member.get<std::string>());
        } else {
            // An array or object sent to a column of another type arrives as its JSON text: a text
            // column given [1,2] holds "[1,2]".
            FromSql(record, member.dump());
        }
    } catch (const foundation::Error&) {
        // Leaves with its own type and message. Other errors, such as nlohmann's type error for a
        // number sent to a Blob column, are raised again below with the column's name.
        throw;
    } catch (const std::exception& e) {
        throw EQDConnection("Valeur invalide pour la colonne " + Name() + " : " + e.what());
    }
}

bool TSQLColumn::HoldsDefault(const foundation::Persistent& record) const
{
    const auto json = ToJson(record);
    // Judged on the JSON form, so a nullable integer holding 0 counts as default just like a null
    // one, and so does a date that is not set. An empty object or array does not.
    return json.is_null() || (json.is_boolean() && !json.get<bool>()) || (json.is_number() && json == 0) ||
           (json.is_string() && json.get<std::string>().empty());
}

foundation::Bytes ToBytes(std::string_view bytes)
{
    return foundation::Bytes(bytes.begin(), bytes.end());
}

std::string FromBytes(const foundation::Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

const foundation::Bytes& BytesOf(const Value& value)
{
    static const foundation::Bytes kNone;
    const auto* bytes = value.Get<foundation::Bytes>();
    // The reference may point into `value` and must not outlive it; the static empty one stands in
    // when the value holds no bytes.
    return bytes != nullptr ? *bytes : kNone;
}

SqlValue SqlFromValue(const Value& value)
{
    switch (value.Kind()) {
    case foundation::ValueKind::Unassigned:
    case foundation::ValueKind::Null:
        return nullptr;
    case foundation::ValueKind::Boolean:
        return std::int64_t{value.ToBoolean() ? 1 : 0};
    case foundation::ValueKind::Int64:
        return value.ToInt64();
    case foundation::ValueKind::Double:
        return value.ToDouble();
    case foundation::ValueKind::Money:
        return value.Get<Money>()->ToDouble();
    case foundation::ValueKind::DateTime:
        // No property type is known here, so every date takes this form, where ToSql would use
        // DateToISO8601 for a Date column.
        return foundation::DateTimeToISO8601Text(*value.Get<TDateTime>());
    case foundation::ValueKind::Blob:
        return SqlBlob{FromBytes(BytesOf(value))};
    case foundation::ValueKind::Json:
        return value.Get<nlohmann::json>()->dump();
    case foundation::ValueKind::Text:
        break;
    }
    return *value.Get<std::string>();
}

Value ValueFromSql(const SqlValue& value)
{
    struct Converter {
        Value operator()(std::nullptr_t) const { return Value::Null(); }
        Value operator()(std::int64_t v) const { return Value(v); }
        Value operator()(double v) const { return Value(v); }
        Value operator()(const std::string& v) const { return Value(v); }
        Value operator()(const SqlBlob& v) const { return Value(ToBytes(v.bytes)); }
    };
    // The round trip is not exact: true went out as 1 and comes back as an integer, and dates and
    // JSON documents come back as plain text.
    return std::visit(Converter{}, value);
}

} // namespace ardela::data
