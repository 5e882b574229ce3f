#pragma once

#include "foundation/core/date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/money.h"

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ardela::foundation {

using Bytes = std::vector<std::uint8_t>;

enum class ValueKind { Unassigned, Null, Boolean, Int64, Double, Money, DateTime, Text, Blob, Json };

// The name of a kind in conversion messages.
const char* ValueKindName(ValueKind kind);

// The JSON alternative of Value: a document held by value on the heap, so that this header,
// which most of the engine includes, needs only the JSON library's declarations. Copies are deep;
// a moved-from document is a JSON null.
class JsonValue {
public:
    JsonValue() noexcept;
    explicit JsonValue(nlohmann::json document);
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    const nlohmann::json& Document() const;
    // The document to change in place; a JSON null until something is set.
    nlohmann::json& Document();

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    std::unique_ptr<nlohmann::json> document_; // empty for a JSON null
};

// The variant of the data layer: a field's value, a parameter, a cell. Text is UTF-8.
//
// Conversions follow the platform's variant rules (see docs/core-types.md):
// - ToX(): Unassigned gives 0, false, "no date" or ""; Null raises EConvertError, except ToText,
//   which gives "" as the platform's variant-to-text does.
// - ToXOr(def): Null and Unassigned (and a JSON null) give def.
// - Texts read as numbers with "," or "." as decimal separator; reals become integers by rounding
//   half to even; true is 1 and false 0; a failed conversion raises EConvertError.
// - A JSON string, number, Boolean or null converts like the plain value it holds.
class Value {
public:
    using Storage = std::variant<std::monostate, std::nullptr_t, bool, std::int64_t, double, Money, TDateTime,
                                 std::string, Bytes, JsonValue>;

    Value() = default;
    static Value Null() { return Value(Storage(nullptr)); }

    Value(bool value) : storage_(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T value) : storage_(CheckedInt64(value)) {}
    Value(double value) : storage_(value) {}
    Value(Money value) : storage_(value) {}
    Value(TDateTime value) : storage_(value) {}
    Value(std::string value) : storage_(std::move(value)) {}
    Value(std::string_view value) : storage_(std::string(value)) {}
    Value(const char* value) : storage_(std::string(value)) {}
    Value(Bytes value) : storage_(std::move(value)) {}
    explicit Value(nlohmann::json value);

    ValueKind Kind() const { return static_cast<ValueKind>(storage_.index()); }
    bool IsUnassigned() const { return Kind() == ValueKind::Unassigned; }
    bool IsNull() const { return Kind() == ValueKind::Null; }
    // Null, Unassigned or a JSON null: a value that gives the caller's default.
    bool HoldsNoValue() const;
    bool IsNumber() const; // Int64, Double, Money
    bool IsText() const { return Kind() == ValueKind::Text; }

    // The stored value when it is of that type, otherwise nullptr. Get<nlohmann::json>() gives
    // the document of a JSON value.
    template <class T>
    const T* Get() const
    {
        if constexpr (std::same_as<T, nlohmann::json>) {
            const JsonValue* json = std::get_if<JsonValue>(&storage_);
            return json ? std::addressof(json->Document()) : nullptr;
        } else {
            return std::get_if<T>(&storage_);
        }
    }
    const Storage& GetStorage() const { return storage_; }

    std::string ToText(const TFormatSettings& settings = CurrentFormatSettings()) const;
    std::int64_t ToInt64() const;
    double ToDouble() const;
    Money ToMoney() const;
    bool ToBoolean() const;
    // Texts are read as ISO 8601 first, then as typed dates with the settings, then as numbers.
    TDateTime ToDateTime(const TFormatSettings& settings = CurrentFormatSettings()) const;

    std::string ToTextOr(std::string_view def,
                         const TFormatSettings& settings = CurrentFormatSettings()) const;
    std::int64_t ToInt64Or(std::int64_t def) const;
    double ToDoubleOr(double def) const;
    Money ToMoneyOr(Money def) const;
    bool ToBooleanOr(bool def) const;
    TDateTime ToDateTimeOr(TDateTime def, const TFormatSettings& settings = CurrentFormatSettings()) const;

    // Variant equality: Unassigned equals only Unassigned and Null only Null; numbers and dates
    // compare by value across Int64, Double, Money and TDateTime; a text equals a number or a
    // Boolean when it reads as an equal one; Booleans never equal numbers; blobs and JSON compare
    // by content.
    friend bool operator==(const Value& a, const Value& b);

private:
    explicit Value(Storage storage) : storage_(std::move(storage)) {}

    template <std::integral T>
    static std::int64_t CheckedInt64(T value)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (value > static_cast<T>(std::numeric_limits<std::int64_t>::max())) {
                throw EOverflow("Dépassement de capacité d'un entier");
            }
        }
        return static_cast<std::int64_t>(value);
    }

    // A JSON scalar as the plain value it holds; anything else unchanged.
    Value Unwrapped() const;
    [[noreturn]] void ThrowCannotConvert(ValueKind target) const;

    Storage storage_;
};

} // namespace ardela::foundation
