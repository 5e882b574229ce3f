/*
 * Settles what a dataset cell may hold and how two cells of one field rank. A field type is first
 * reduced to a family; that family then decides both the conversion applied to a value and the
 * comparison function used on it, so the two must be kept in step. Conversion gives a family one
 * kind of value, which lets the comparisons usually read it directly, and they convert again only
 * when handed another kind. The mapping from ORM columns supplies the field types that this
 * reduction starts from. Nothing here keeps state between calls.
 */
#include "data/datasets/qd_field.h"

#include "data/datasets/qd_field_fit.h"
#include "data/orm/sql_column.h"

#include <algorithm>

namespace ardela::data {

using foundation::Money;
using foundation::TDateTime;
using foundation::Value;
using foundation::ValueKind;

// A type without a case of its own lands in Text, so a new non-text type must be listed here or
// its values will be turned into text.
TFieldFamily FamilyOf(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
        return TFieldFamily::Integer;
    case TFieldType::ftBoolean:
        return TFieldFamily::Boolean;
    case TFieldType::ftFloat:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle:
        return TFieldFamily::Float;
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
        return TFieldFamily::Currency;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftOraTimeStamp:
    case TFieldType::ftTimeStampOffset:
        return TFieldFamily::DateTime;
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftOraBlob:
    case TFieldType::ftStream:
        return TFieldFamily::Blob;
    case TFieldType::ftVariant:
        return TFieldFamily::Variant;
    default:
        return TFieldFamily::Text;
    }
}

// The order of the tests matters: missing values first, then the two families that keep an empty
// text, then the empty text as Null, and only then the conversions. Each conversion finishes
// before the assignment, so one that raises leaves the value as it was.
void FitFieldValue(TFieldType type, Value& value)
{
    if (value.HoldsNoValue()) {
        // Unassigned becomes Null here, while a value that is already Null is not written again.
        if (!value.IsNull()) {
            value = Value::Null();
        }
        return;
    }
    const TFieldFamily family = FamilyOf(type);
    if (family == TFieldFamily::Text) {
        if (!value.IsText()) {
            value = Value(value.ToText());
        }
        return;
    }
    if (family == TFieldFamily::Variant) {
        return;
    }
    // Text and Variant have already returned, so an empty text in an integer or date field becomes
    // Null instead of reaching a conversion. Blobs get this too.
    if (const auto* text = value.Get<std::string>(); text && text->empty()) {
        value = Value::Null();
        return;
    }
    switch (family) {
    case TFieldFamily::Integer:
        if (value.Kind() != ValueKind::Int64) {
            value = Value(value.ToInt64());
        }
        break;
    case TFieldFamily::Boolean:
        if (value.Kind() != ValueKind::Boolean) {
            value = Value(value.ToBoolean());
        }
        break;
    case TFieldFamily::Float:
        if (value.Kind() != ValueKind::Double) {
            value = Value(value.ToDouble());
        }
        break;
    case TFieldFamily::Currency:
        if (value.Kind() != ValueKind::Money) {
            value = Value(value.ToMoney());
        }
        break;
    case TFieldFamily::DateTime:
        if (value.Kind() != ValueKind::DateTime) {
            value = Value(value.ToDateTime());
        }
        break;
    // Blob values stay in whatever kind they came.
    default:
        break;
    }
}

Value FieldValueOf(TFieldType type, Value value)
{
    FitFieldValue(type, value);
    return value;
}

namespace {

// Needs only operator<, and gives exactly -1, 0 or 1. For booleans, false ranks before true.
template <class T>
int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Null sorts before every value; both null are equal.
bool NullOrder(const Value& a, const Value& b, int& result)
{
    const bool nullA = a.HoldsNoValue();
    const bool nullB = b.HoldsNoValue();
    // False means that neither side is null and that the result was not written; callers convert
    // the values only after that answer.
    if (!nullA && !nullB) {
        return false;
    }
    result = nullA == nullB ? 0 : (nullA ? -1 : 1);
    return true;
}

// Only a to z change, so bytes of accented letters compare as they are.
char Folded(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The shorter text ranks first when it is a prefix of the other: "ab" against "ABC" is equal over
// two characters, then 2 < 3 gives -1.
int CompareFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Without the unsigned cast, bytes above 127 would rank before the ASCII letters wherever
        // char is signed.
        const auto x = static_cast<unsigned char>(Folded(a[i]));
        const auto y = static_cast<unsigned char>(Folded(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return Order(a.size(), b.size());
}

int CompareTexts(const Value& a, const Value& b)
{
    int result = 0;
    if (NullOrder(a, b, result)) {
        return result;
    }
    const auto* x = a.Get<std::string>();
    const auto* y = b.Get<std::string>();
    if (x && y) {
        return CompareFolded(*x, *y);
    }
    // The temporary texts live until the whole expression ends, so the views taken on them stay
    // valid during the comparison.
    return CompareFolded(a.ToText(), b.ToText());
}

int CompareIntegers(const Value& a, const Value& b)
{
    int result = 0;
    if (NullOrder(a, b, result)) {
        return result;
    }
    const auto* x = a.Get<std::int64_t>();
    const auto* y = b.Get<std::int64_t>();
    // The conversions run only if one side is not already an Int64, and they can raise.
    return (x && y) ? Order(*x, *y) : Order(a.ToInt64(), b.ToInt64());
}

int CompareBooleans(const Value& a, const Value& b)
{
    int result = 0;
    return NullOrder(a, b, result) ? result : Order(a.ToBoolean(), b.ToBoolean());
}

int CompareFloats(const Value& a, const Value& b)
{
    int result = 0;
    return NullOrder(a, b, result) ? result : Order(a.ToDouble(), b.ToDouble());
}

int CompareCurrencies(const Value& a, const Value& b)
{
    int result = 0;
    return NullOrder(a, b, result) ? result : Order(a.ToMoney().Raw(), b.ToMoney().Raw());
}

int CompareDates(const Value& a, const Value& b)
{
    int result = 0;
    return NullOrder(a, b, result) ? result : Order(a.ToDateTime().Value(), b.ToDateTime().Value());
}

} // namespace

bool StartsWithText(std::string_view text, std::string_view prefix)
{
    // The size test comes first because a text shorter than the prefix cannot match. An empty
    // prefix matches every text.
    return text.size() >= prefix.size() && CompareFolded(text.substr(0, prefix.size()), prefix) == 0;
}

// Callers must test the result before calling through it, since blobs give a null pointer. Variant
// fields share the text comparison, so 10 ranks before 9 there.
TFieldCompare FieldCompareOf(TFieldType type)
{
    switch (FamilyOf(type)) {
    case TFieldFamily::Integer:
        return &CompareIntegers;
    case TFieldFamily::Boolean:
        return &CompareBooleans;
    case TFieldFamily::Float:
        return &CompareFloats;
    case TFieldFamily::Currency:
        return &CompareCurrencies;
    case TFieldFamily::DateTime:
        return &CompareDates;
    case TFieldFamily::Blob:
        return nullptr;
    default:
        return &CompareTexts;
    }
}

TQDFieldDef FieldDefOfColumn(const TSQLColumn& column)
{
    using foundation::PropertyType;
    // A property type without a case below keeps this wide memo type, and Size stays 0 for
    // everything but texts.
    TQDFieldDef def{column.Name(), TFieldType::ftWideMemo, 0};
    switch (column.Type()) {
    case PropertyType::Boolean:
        def.DataType = TFieldType::ftBoolean;
        break;
    case PropertyType::Enumeration:
        // Narrower than the other whole-number columns, yet in the same family, so its values are
        // also kept as Int64.
        def.DataType = TFieldType::ftInteger;
        break;
    case PropertyType::Integer:
    case PropertyType::Set:
    case PropertyType::RecordId:
    case PropertyType::CascadeId:
    case PropertyType::RecordVersion:
    case PropertyType::NullableInteger:
        def.DataType = TFieldType::ftLargeint;
        break;
    case PropertyType::Float:
        def.DataType = TFieldType::ftFloat;
        break;
    case PropertyType::Currency:
        def.DataType = TFieldType::ftCurrency;
        break;
    case PropertyType::DateTime:
    case PropertyType::NullableDateTime:
        def.DataType = TFieldType::ftDateTime;
        break;
    case PropertyType::Date:
        def.DataType = TFieldType::ftDate;
        break;
    case PropertyType::Time:
        def.DataType = TFieldType::ftTime;
        break;
    case PropertyType::Text:
    case PropertyType::NullableText: {
        def.DataType = TFieldType::ftString;
        const auto width = static_cast<int>(column.Property().MaxLength());
        // A declared width of 50 gives 50; a width of 0 gives 1000.
        def.Size = width > 0 ? width : 1000;
        break;
    }
    case PropertyType::Blob:
        def.DataType = TFieldType::ftBlob;
        break;
    default:
        break;
    }
    return def;
}

} // namespace ardela::data
