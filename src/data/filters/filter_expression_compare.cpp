/*
 * Decides how two filter values order, whatever their kinds. CompareFilterValues first reduces
 * blobs and JSON to plain values, then ComparePlain picks a comparison of numbers, a text read as
 * the kind of the other side, or a comparison of characters. A null side gives no answer, which
 * callers treat as unknown. FilterTextReadings holds the conversions of a text made ahead, so a
 * literal met on many rows is parsed once.
 */
#include "data/filters/filter_expression_compare.h"

#include "data/filters/filter_expression_text.h"
#include "foundation/core/bool_strings.h"
#include "foundation/core/date_time.h"
#include "foundation/core/decimal_text.h"
#include "foundation/core/number_text.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace ardela::data {

using foundation::Money;
using foundation::TDateTime;
using foundation::Value;
using foundation::ValueKind;

namespace {

// A JSON scalar as the plain value it holds, a blob or a JSON document as its text.
Value Plain(const Value& value)
{
    if (const auto* bytes = value.Get<foundation::Bytes>()) {
        return Value(std::string(bytes->begin(), bytes->end()));
    }
    const auto* json = value.Get<nlohmann::json>();
    if (!json) {
        return value;
    }
    // A JSON null must become a real Null: dumped as text it would compare as the word "null"
    // instead of giving unknown.
    if (json->is_null()) {
        return Value::Null();
    }
    if (json->is_boolean()) {
        return Value(json->get<bool>());
    }
    // Tested before is_number, which is true for integers as well: through a double, digits beyond
    // 2^53 would be lost.
    if (json->is_number_integer()) {
        return Value(json->get<std::int64_t>());
    }
    if (json->is_number()) {
        return Value(json->get<double>());
    }
    if (json->is_string()) {
        return Value(json->get<std::string>());
    }
    return Value(json->dump());
}

bool IsScalarNumber(ValueKind kind)
{
    return kind == ValueKind::Int64 || kind == ValueKind::Double || kind == ValueKind::Money ||
           kind == ValueKind::DateTime || kind == ValueKind::Boolean;
}

// The default branch dereferences a bool, so the kind must already have passed IsScalarNumber.
// TRUE counts as 1, which makes it equal to the integer 1.
long double WideNumber(const Value& value)
{
    switch (value.Kind()) {
    case ValueKind::Int64:
        return static_cast<long double>(*value.Get<std::int64_t>());
    case ValueKind::Double:
        return *value.Get<double>();
    case ValueKind::Money:
        return static_cast<long double>(value.Get<Money>()->Raw()) / Money::kScale;
    case ValueKind::DateTime:
        return value.Get<TDateTime>()->Value();
    default:
        return *value.Get<bool>() ? 1 : 0;
    }
}

// Amounts against amounts and integers stay exact.
std::optional<__int128> ExactTenThousandths(const Value& value)
{
    if (const auto* amount = value.Get<Money>()) {
        return amount->Raw();
    }
    if (const auto* integer = value.Get<std::int64_t>()) {
        // Widened before the multiplication, since an integer near the 64-bit limit times the
        // scale would overflow. Both sides then count the same unit and compare without rounding.
        return static_cast<__int128>(*integer) * Money::kScale;
    }
    return std::nullopt;
}

std::partial_ordering CompareNumbers(const Value& a, const Value& b)
{
    if (a.Kind() == ValueKind::Int64 && b.Kind() == ValueKind::Int64) {
        return *a.Get<std::int64_t>() <=> *b.Get<std::int64_t>();
    }
    const auto exactA = ExactTenThousandths(a);
    const auto exactB = ExactTenThousandths(b);
    if (exactA && exactB) {
        return *exactA <=> *exactB;
    }
    // Reached when a double, a date or a Boolean is on either side. A NaN makes the result
    // unordered, which is an answer and not the missing one that stands for null.
    return WideNumber(a) <=> WideNumber(b);
}

std::optional<TDateTime> DateOfText(const std::string& text)
{
    if (auto iso = foundation::TryISO8601ToDateTime(text)) {
        return iso;
    }
    return foundation::TryStrToDateTime(text, foundation::CurrentFormatSettings());
}

// Plain decimal digits stay exact integers; "$" and "0x" forms are no numbers in a filter.
std::optional<Value> NumberOfText(const std::string& text)
{
    const std::string_view digits = foundation::TrimBlanks(text);
    std::int64_t integer = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), integer);
    // The whole text must be consumed: "12.5" stops at the dot and goes on to the float reading,
    // as does an integer too large for 64 bits. An empty text fails here too, because from_chars
    // finds no digit.
    if (error == std::errc() && end == digits.data() + digits.size()) {
        return Value(integer);
    }
    if (auto real = foundation::TryTextToFloat(text)) {
        return Value(*real);
    }
    return std::nullopt;
}

// The text read as the kind of the other side; nullopt when it does not read so.
std::optional<Value> TextAs(const std::string& text, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Money:
        if (auto amount = foundation::TryStrToCurr(text)) {
            return Value(*amount);
        }
        // A text that is no amount may still be a number, which CompareNumbers can set against an
        // amount. Dates and Booleans have no such second reading.
        return NumberOfText(text);
    case ValueKind::DateTime:
        if (auto date = DateOfText(text)) {
            return Value(*date);
        }
        return std::nullopt;
    case ValueKind::Boolean:
        if (auto boolean = foundation::TryStrToBool(text)) {
            return Value(*boolean);
        }
        return std::nullopt;
    default:
        return NumberOfText(text);
    }
}

std::partial_ordering CompareTextWithScalar(const std::string& text, const FilterTextReadings* readings,
                                            const Value& scalar, bool foldCase)
{
    const std::optional<Value> read = readings ? std::nullopt : TextAs(text, scalar.Kind());
    // Both branches are lvalues, so the reference binds to the stored reading or to the local one
    // without copying a Value. When readings are given, the text is not parsed here at all.
    const std::optional<Value>& converted = readings ? readings->As(scalar.Kind()) : read;
    if (converted) {
        return CompareNumbers(*converted, scalar);
    }
    // The text does not read as the other kind: the scalar is turned into text instead, so the
    // comparison still has an answer.
    return CompareFilterTexts(text, scalar.ToText(), foldCase);
}

// A blob or a JSON document needs its plain form; every other value is compared as it is.
bool NeedsPlain(const Value& value)
{
    return value.Kind() == ValueKind::Blob || value.Kind() == ValueKind::Json;
}

std::optional<std::partial_ordering> ComparePlain(const Value& a, const Value& b, bool foldCase,
                                                  const FilterTextReadings* readingsA,
                                                  const FilterTextReadings* readingsB)
{
    if (a.HoldsNoValue() || b.HoldsNoValue()) {
        return std::nullopt;
    }
    const bool scalarA = IsScalarNumber(a.Kind());
    const bool scalarB = IsScalarNumber(b.Kind());
    if (scalarA && scalarB) {
        return CompareNumbers(a, b);
    }
    const std::string* textA = a.Get<std::string>();
    const std::string* textB = b.Get<std::string>();
    if (textA && scalarB) {
        return CompareTextWithScalar(*textA, readingsA, b, foldCase);
    }
    if (textB && scalarA) {
        // The helper takes the text first, so its answer is turned round. With 7 on the left and
        // '5' on the right it finds 5 less than 7, and 0 <=> less gives greater, as the caller's
        // order needs; unordered stays unordered.
        return 0 <=> CompareTextWithScalar(*textB, readingsB, a, foldCase);
    }
    if (textA && textB) {
        return CompareFilterTexts(*textA, *textB, foldCase);
    }
    // Left for pairs where a side is neither a scalar number nor a text; both are compared through
    // their text form.
    return CompareFilterTexts(a.ToText(), b.ToText(), foldCase);
}

} // namespace

// All four readings are made at once, whether or not a row will need them. The amount may hold a
// plain number, through the fallback in TextAs.
FilterTextReadings::FilterTextReadings(const std::string& text)
    : number_(NumberOfText(text)), amount_(TextAs(text, ValueKind::Money)),
      date_(TextAs(text, ValueKind::DateTime)), boolean_(TextAs(text, ValueKind::Boolean))
{}

const std::optional<Value>& FilterTextReadings::As(ValueKind kind) const
{
    switch (kind) {
    case ValueKind::Money:
        return amount_;
    case ValueKind::DateTime:
        return date_;
    case ValueKind::Boolean:
        return boolean_;
    default:
        return number_;
    }
}

std::optional<std::partial_ordering> CompareFilterValues(const Value& left, const Value& right, bool foldCase,
                                                         const FilterTextReadings* readingsA,
                                                         const FilterTextReadings* readingsB)
{
    // Plain returns a copy, so it runs only when a side needs it. The readings are not passed on,
    // and a text on this path is read again for each comparison.
    if (NeedsPlain(left) || NeedsPlain(right)) {
        return ComparePlain(Plain(left), Plain(right), foldCase, nullptr, nullptr);
    }
    return ComparePlain(left, right, foldCase, readingsA, readingsB);
}

std::optional<std::string> FilterTextOf(const Value& value)
{
    // Going through Plain gives a JSON string without its quotes, and makes a JSON null no text at
    // all, so that LIKE on it is unknown.
    const Value plain = Plain(value);
    if (plain.HoldsNoValue()) {
        return std::nullopt;
    }
    return plain.ToText();
}

} // namespace ardela::data
