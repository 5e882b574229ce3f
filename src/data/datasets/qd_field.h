#pragma once

#include "data/datasets/field_type.h"
#include "foundation/core/value.h"

#include <string>
#include <string_view>

namespace ardela::data {

class TSQLColumn;

// One field of a dataset: its name, its type and, for strings, its width.
struct TQDFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;
};

// The families of field types, as their values are kept and compared.
enum class TFieldFamily { Text, Integer, Boolean, Float, Currency, DateTime, Blob, Variant };
TFieldFamily FamilyOf(TFieldType type);

// The value as the field keeps it: Null for Null, Unassigned and, except in text fields, the
// empty text; otherwise converted to the field's family (EConvertError when it does not read).
foundation::Value FieldValueOf(TFieldType type, foundation::Value value);

// How two kept values of one field compare: Null first, texts without regard to ASCII case.
using TFieldCompare = int (*)(const foundation::Value& a, const foundation::Value& b);
// None for the types that do not compare (blobs).
TFieldCompare FieldCompareOf(TFieldType type);

// The field of an ORM column: the ORM's mapping of the property type, then the declared type
// name ("Boolean", "TNullableInteger", "TDate", "TTime", "TNullableDateTime",
// "TNullableUTF8Text"); strings are 1000 wide when the column declares no width.
TQDFieldDef FieldDefOfColumn(const TSQLColumn& column);

// Whether a text starts with another, ASCII case ignored.
bool StartsWithText(std::string_view text, std::string_view prefix);

} // namespace ardela::data
