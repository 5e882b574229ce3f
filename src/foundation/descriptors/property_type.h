#pragma once

#include <cstdint>

namespace ardela::foundation {

// What a property holds, for the consumers to switch on. The tag follows from the C++ type of
// the member (see property_traits.h), so a declaration cannot contradict its member.
enum class PropertyType : std::uint8_t {
    Boolean,          // bool; Value Boolean
    Integer,          // any integer; Value int64
    Float,            // double; Value double
    Currency,         // Money; Value Money
    DateTime,         // TDateTime; Value TDateTime
    Date,             // TDateTime holding a day (declared with AsDate())
    Time,             // TDateTime holding a time of day (declared with AsTime())
    Text,             // std::string, UTF-8; MaxLength() is its announced width, 0 for none
    Enumeration,      // a described enumeration; Value int64 ordinal; Enumeration() names it
    Set,              // EnumSet; Value int64 bit mask; Enumeration() names the members
    Blob,             // Bytes (TSQLRawBlob); Value Bytes
    Variant,          // nlohmann::json, a JSON document; Value JSON
    RecordId,         // RecordId<T>: ID of a row of ReferencedClass(); Value int64
    CascadeId,        // CascadeId<T>: as RecordId, deleted with the referenced row
    RecordVersion,    // TRecordVersion: the ORM's change counter; Value int64
    NullableInteger,  // std::optional<int64_t>; Value int64 or Null
    NullableDateTime, // std::optional<TDateTime>; Value TDateTime or Null
    NullableText,     // std::optional<std::string>; Value text or Null
    Object,           // a sub-object of class ReferencedClass() (GetObject; may be absent)
    StringList,       // StringList (GetStrings / SetStrings)
    Collection,       // Collection<T> of items of class ReferencedClass() (ItemCount / Item / AddItem)
};

// The tags whose value is a whole number (a Boolean, an ordinal, a mask or an ID).
constexpr bool IsOrdinalType(PropertyType type)
{
    switch (type) {
    case PropertyType::Boolean:
    case PropertyType::Integer:
    case PropertyType::Enumeration:
    case PropertyType::Set:
    case PropertyType::RecordId:
    case PropertyType::CascadeId:
    case PropertyType::RecordVersion:
        return true;
    default:
        return false;
    }
}

// Where the XML serialisation puts a property of a value type.
enum class XmlForm : std::uint8_t { Attribute, Element };

} // namespace ardela::foundation
