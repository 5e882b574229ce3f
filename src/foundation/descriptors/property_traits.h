/*
 * Ties each C++ member type to a PropertyType tag and to a pair of conversions to and from Value,
 * all picked at compile time by specialisation. ToValue stores integers, ordinals, masks and IDs
 * alike as int64; FromValue goes the other way and, where the member is narrower than int64 or
 * allows fewer values, checks the number and reports a bad one through OutOfRange. The nullable
 * traits wrap those of the plain type, and the two ID types share one base that also names the
 * referenced class.
 */
#pragma once

#include "foundation/core/enum_info.h"
#include "foundation/core/enum_set.h"
#include "foundation/core/value.h"
#include "foundation/descriptors/property_type.h"
#include "foundation/descriptors/property_types.h"
#include "foundation/errors/error.h"

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace ardela::foundation {

// Returned only by reference below, so a forward declaration is enough.
class ClassDescriptor;
class Persistent;

// How a member type of a value kind maps to its PropertyType and to a Value. A member type
// without traits cannot be declared as a property: the mistake shows at compile time.
template <typename M>
struct PropertyTraits;

namespace property_traits_detail {
// The callers cast right after their check with no else branch, so this must never return.
[[noreturn]] void OutOfRange(const std::string& what);
}

template <>
struct PropertyTraits<bool> {
    static constexpr PropertyType kType = PropertyType::Boolean;
    static Value ToValue(bool v) { return Value(v); }
    static bool FromValue(const Value& v) { return v.ToBoolean(); }
};

// FromValue relies on std::in_range, which takes the standard integer types but not character
// types: a char member would fail to compile there.
template <std::integral M>
requires(!std::same_as<M, bool>) struct PropertyTraits<M> {
    static constexpr PropertyType kType = PropertyType::Integer;
    static Value ToValue(M v) { return Value(static_cast<std::int64_t>(v)); }
    static M FromValue(const Value& v)
    {
        const std::int64_t n = v.ToInt64();
        // Tested before the cast, which would otherwise wrap silently: for std::uint8_t, 255
        // passes, while 300 and -1 are reported instead of becoming 44 and 255.
        if (!std::in_range<M>(n)) {
            property_traits_detail::OutOfRange(std::to_string(n));
        }
        return static_cast<M>(n);
    }
};

template <>
struct PropertyTraits<double> {
    static constexpr PropertyType kType = PropertyType::Float;
    static Value ToValue(double v) { return Value(v); }
    static double FromValue(const Value& v) { return v.ToDouble(); }
};

template <>
struct PropertyTraits<Money> {
    static constexpr PropertyType kType = PropertyType::Currency;
    static Value ToValue(Money v) { return Value(v); }
    static Money FromValue(const Value& v) { return v.ToMoney(); }
};

// Date and Time properties have this same member type, so the C++ type alone can give only the
// DateTime tag.
template <>
struct PropertyTraits<TDateTime> {
    static constexpr PropertyType kType = PropertyType::DateTime;
    static Value ToValue(TDateTime v) { return Value(v); }
    static TDateTime FromValue(const Value& v) { return v.ToDateTime(); }
};

template <>
struct PropertyTraits<std::string> {
    static constexpr PropertyType kType = PropertyType::Text;
    static Value ToValue(const std::string& v) { return Value(v); }
    static std::string FromValue(const Value& v) { return v.ToText(); }
};

template <>
struct PropertyTraits<Bytes> {
    static constexpr PropertyType kType = PropertyType::Blob;
    static Value ToValue(const Bytes& v) { return Value(v); }
    static Bytes FromValue(const Value& v);
};

// The header asks only for the forward declaration of json, so both conversions are declared here
// without a body.
template <>
struct PropertyTraits<nlohmann::json> {
    static constexpr PropertyType kType = PropertyType::Variant;
    static Value ToValue(const nlohmann::json& v);
    static nlohmann::json FromValue(const Value& v);
};

// The records' own JSON holder, stored as the document it holds.
template <>
struct PropertyTraits<JsonValue> {
    static constexpr PropertyType kType = PropertyType::Variant;
    static Value ToValue(const JsonValue& v);
    static JsonValue FromValue(const Value& v);
};

// The Value carries the enumerator's number, and reading takes it as an index below Count(). With
// three described names, 2 converts and 3 is reported.
template <DescribedEnum E>
struct PropertyTraits<E> {
    static constexpr PropertyType kType = PropertyType::Enumeration;
    static const EnumInfo* Enumeration() { return &EnumInfoOf<E>(); }
    static Value ToValue(E v) { return Value(static_cast<std::int64_t>(v)); }
    static E FromValue(const Value& v)
    {
        const std::int64_t ordinal = v.ToInt64();
        // an enumeration that declares OrdinalHorsListeLu reads any ordinal its storage holds
        if constexpr (requires { OrdinalHorsListeLu(E{}); }) {
            using U = std::underlying_type_t<E>;
            // The limit here is the storage, not the list of names: over std::uint8_t, 200 is
            // returned even if only five names exist, while 256 or a negative number falls through
            // to the check by Count() below.
            if (ordinal >= 0 && std::cmp_less_equal(ordinal, std::numeric_limits<U>::max())) {
                return static_cast<E>(ordinal);
            }
        }
        if (ordinal < 0 || static_cast<std::uint64_t>(ordinal) >= EnumInfoOf<E>().Count()) {
            property_traits_detail::OutOfRange(EnumInfoOf<E>().TypeName() + " " + std::to_string(ordinal));
        }
        return static_cast<E>(ordinal);
    }
};

// A set travels as its bit mask, and Enumeration() gives the enumeration of its members, not one
// of the set itself.
template <DescribedEnum E>
struct PropertyTraits<EnumSet<E>> {
    static constexpr PropertyType kType = PropertyType::Set;
    static const EnumInfo* Enumeration() { return &EnumInfoOf<E>(); }
    static Value ToValue(EnumSet<E> v) { return Value(static_cast<std::int64_t>(v.ToMask())); }
    static EnumSet<E> FromValue(const Value& v)
    {
        const auto mask = static_cast<std::uint64_t>(v.ToInt64());
        const std::size_t count = EnumInfoOf<E>().Count();
        // A bit at or above Count() has no member. With three members, mask 5 gives 5 >> 3 = 0 and
        // passes, while 8 gives 1 and is reported. The count < 64 test must come first, since
        // shifting a 64-bit number by 64 is undefined; with 64 members each bit is in use anyway.
        if (count < 64 && (mask >> count) != 0) {
            property_traits_detail::OutOfRange(EnumInfoOf<E>().TypeName() + " " + std::to_string(mask));
        }
        return EnumSet<E>::FromMask(mask);
    }
};

// An ID column: the int64 ID, and the table it refers to.
template <template <typename> class IdType, typename T, PropertyType Tag>
struct IdPropertyTraits {
    static constexpr PropertyType kType = Tag;
    // T may be incomplete where the column is declared: a template's member function is compiled
    // only when used, so T::StaticClass() is needed only then.
    static const ClassDescriptor& ReferencedClass() { return T::StaticClass(); }
    static Value ToValue(IdType<T> v) { return Value(v.value); }
    static IdType<T> FromValue(const Value& v) { return IdType<T>{v.ToInt64()}; }
};

template <typename T>
struct PropertyTraits<RecordId<T>> : IdPropertyTraits<RecordId, T, PropertyType::RecordId> {};
template <typename T>
struct PropertyTraits<CascadeId<T>> : IdPropertyTraits<CascadeId, T, PropertyType::CascadeId> {};

template <>
struct PropertyTraits<TRecordVersion> {
    static constexpr PropertyType kType = PropertyType::RecordVersion;
    static Value ToValue(TRecordVersion v) { return Value(v.value); }
    static TRecordVersion FromValue(const Value& v) { return TRecordVersion{v.ToInt64()}; }
};

// Nullable columns: Null for an absent value.
template <typename M, PropertyType Tag>
struct NullablePropertyTraits {
    // Passed in by the specialisations, because PropertyTraits<M>::kType is the tag of the
    // non-nullable type.
    static constexpr PropertyType kType = Tag;
    static Value ToValue(const std::optional<M>& v)
    {
        // Tests presence, not content: an optional holding 0 or an empty text is stored as that
        // value and not as Null.
        return v ? PropertyTraits<M>::ToValue(*v) : Value::Null();
    }
    static std::optional<M> FromValue(const Value& v)
    {
        // Must precede the delegation, so that Null becomes an absent value and never reaches the
        // conversion of M. Range checks of M still apply to a present value.
        if (v.HoldsNoValue()) {
            return std::nullopt;
        }
        return PropertyTraits<M>::FromValue(v);
    }
};

// Each nullable type needs its own specialisation to choose its tag; an optional of another type,
// such as std::optional<bool>, is refused at compile time.
template <>
struct PropertyTraits<std::optional<std::int64_t>>
    : NullablePropertyTraits<std::int64_t, PropertyType::NullableInteger> {};
template <>
struct PropertyTraits<std::optional<TDateTime>>
    : NullablePropertyTraits<TDateTime, PropertyType::NullableDateTime> {};
template <>
struct PropertyTraits<std::optional<std::string>>
    : NullablePropertyTraits<std::string, PropertyType::NullableText> {};

using TNullableInteger = std::optional<std::int64_t>;
using TNullableDateTime = std::optional<TDateTime>;
using TNullableUTF8Text = std::optional<std::string>;
using TSQLRawBlob = Bytes;

} // namespace ardela::foundation
