/*
 * Converts and compares the values of the data layer. A conversion first turns a JSON scalar into
 * its plain value with `Unwrapped`, then visits the storage with one lambda per kind it accepts;
 * outside `ToText`, the other kinds fall to a generic lambda that raises EConvertError. The `Or`
 * forms settle missing values with `HoldsNoValue` before they delegate. Equality unwraps both
 * sides too, then tries numbers, then a text against a number or Boolean, and last the stored
 * alternatives.
 */
#include "foundation/core/value.h"

#include "foundation/core/bool_strings.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/number_text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace ardela::foundation {

namespace {

// Merges lambdas into one visitor. An alternative that a typed lambda takes exactly goes there; a
// generic lambda beats one that would need a conversion, so a Boolean does not slip into the Int64
// lambda.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A real brought to an integer as the platform's variants do: half to even.
std::optional<std::int64_t> RoundToInt64(double value)
{
    // `nearbyint` follows the current rounding mode, which is half to even by default: 2.5 gives 2
    // and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // The upper bound is 2^63, one more than the largest Int64, hence the strict comparison.
    // Written as a negation, the test also refuses NaN; casting either would be undefined.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(rounded);
}

std::int64_t RoundedOrThrow(double value)
{
    if (const auto rounded = RoundToInt64(value)) {
        return *rounded;
    }
    throw EConvertError("Valeur hors des limites d'un entier : " + std::to_string(value));
}

// An amount brought to whole units, half to even.
std::int64_t UnitsHalfEven(Money value)
{
    // Division truncates toward zero and the rest keeps the sign of the amount. For -3.5, units is
    // -3 and the rest is minus half the scale: the tie meets an odd unit, so the result is -4. For
    // 2.5 the unit is even and stays 2.
    std::int64_t units = value.Raw() / Money::kScale;
    const std::int64_t rest = value.Raw() % Money::kScale;
    const std::int64_t twice = (rest < 0 ? -rest : rest) * 2;
    if (twice > Money::kScale || (twice == Money::kScale && units % 2 != 0)) {
        units += rest < 0 ? -1 : 1;
    }
    return units;
}

// ISO 8601 first (what bases store), then the typed form, then a number of days.
TDateTime TextToDateTime(const std::string& text, const TFormatSettings& settings)
{
    if (const auto iso = TryISO8601ToDateTime(text)) {
        return *iso;
    }
    if (const auto typed = TryStrToDateTime(text, settings)) {
        return *typed;
    }
    if (const auto days = TryTextToFloat(text)) {
        return TDateTime(*days);
    }
    throw EConvertError("'" + text + "' n'est pas une date correcte");
}

// Integers first, so that large ones keep every digit.
std::optional<std::int64_t> TextToInt64(std::string_view text)
{
    if (const auto integer = TryStrToInt64(text)) {
        return integer;
    }
    // Reached by texts with decimals, and by integers too large for Int64. The first are rounded,
    // so "2.5" gives 2; the second come out empty because `RoundToInt64` refuses them.
    if (const auto real = TryTextToFloat(text)) {
        return RoundToInt64(*real);
    }
    return std::nullopt;
}

// A number as long double: exact for Int64 and Double, the nearest double for Money.
std::optional<long double> NumberOf(const Value::Storage& s)
{
    return std::visit(Overloaded{[](std::int64_t v) -> std::optional<long double> { return v; },
                                 [](double v) -> std::optional<long double> { return v; },
                                 [](Money v) -> std::optional<long double> { return v.ToDouble(); },
                                 [](TDateTime v) -> std::optional<long double> { return v.Value(); },
                                 [](const auto&) -> std::optional<long double> { return std::nullopt; }},
                      s);
}

// Numbers of the same exact kind compare exactly; across kinds, by value.
bool SameNumber(const Value& a, const Value& b)
{
    if (const Money* ma = a.Get<Money>()) {
        if (const Money* mb = b.Get<Money>()) {
            return *ma == *mb;
        }
        // The integer is scaled up rather than the amount divided, so no fraction is lost; 128
        // bits hold the product for any Int64.
        if (const std::int64_t* ib = b.Get<std::int64_t>()) {
            return static_cast<__int128>(*ib) * Money::kScale == ma->Raw();
        }
    }
    // Swapping the sides brings this case to the branch above. It recurs once at most, since the
    // left side is then the amount.
    if (b.Get<Money>() && a.Get<std::int64_t>()) {
        return SameNumber(b, a);
    }
    // Both values must be numeric: the optionals are read without a test, and `operator==` checks
    // with `IsNumeric` first.
    return *NumberOf(a.GetStorage()) == *NumberOf(b.GetStorage());
}

// Dates count as numbers here, unlike in `Value::IsNumber`, which lets a date equal its number of
// days.
bool IsNumeric(const Value& v)
{
    return NumberOf(v.GetStorage()).has_value();
}

// A text read as a number for comparison: an integer when it is one, else a real.
std::optional<Value> NumberOfText(std::string_view text)
{
    if (const auto integer = TryStrToInt64(text)) {
        return Value(*integer);
    }
    if (const auto real = TryTextToFloat(text)) {
        return Value(*real);
    }
    return std::nullopt;
}

} // namespace

const char* ValueKindName(ValueKind kind)
{
    // Indexed by the enum's value, so the names must keep the order of ValueKind, which itself
    // follows the alternatives of `Value::Storage`.
    static constexpr const char* kNames[] = {"Unassigned", "Null", "Boolean", "Int64", "Double",
                                             "Currency",   "Date", "String",  "Blob",  "JSON"};
    return kNames[static_cast<std::size_t>(kind)];
}

JsonValue::JsonValue() noexcept = default;

JsonValue::JsonValue(nlohmann::json document)
    : document_(std::make_unique<nlohmann::json>(std::move(document)))
{}

JsonValue::JsonValue(const JsonValue& other)
    : document_(other.document_ ? std::make_unique<nlohmann::json>(*other.document_) : nullptr)
{}

JsonValue::JsonValue(JsonValue&& other) noexcept = default;

JsonValue& JsonValue::operator=(const JsonValue& other)
{
    if (this != &other) {
        // The new copy is complete before the old document is released, so a failed allocation
        // leaves this value unchanged.
        document_ = other.document_ ? std::make_unique<nlohmann::json>(*other.document_) : nullptr;
    }
    return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;

// Defined here, where the JSON type is complete: `unique_ptr` needs that to delete the document.
JsonValue::~JsonValue() = default;

const nlohmann::json& JsonValue::Document() const
{
    // One shared null serves every empty holder, so reading allocates nothing and the reference
    // stays valid.
    static const nlohmann::json kNull;
    return document_ ? *document_ : kNull;
}

nlohmann::json& JsonValue::Document()
{
    // After this call the pointer is set even if the document is still null, so an empty pointer
    // is not the only form of a JSON null.
    if (!document_) {
        document_ = std::make_unique<nlohmann::json>();
    }
    return *document_;
}

bool operator==(const JsonValue& a, const JsonValue& b)
{
    // Comparing documents instead of pointers makes both forms of null equal.
    return a.Document() == b.Document();
}

Value::Value(nlohmann::json value) : storage_(JsonValue(std::move(value))) {}

bool Value::HoldsNoValue() const
{
    const auto* json = Get<nlohmann::json>();
    return IsUnassigned() || IsNull() || (json && json->is_null());
}

bool Value::IsNumber() const
{
    const ValueKind k = Kind();
    return k == ValueKind::Int64 || k == ValueKind::Double || k == ValueKind::Money;
}

Value Value::Unwrapped() const
{
    const auto* json = Get<nlohmann::json>();
    if (!json) {
        return *this;
    }
    switch (json->type()) {
    case nlohmann::json::value_t::null:
        // A JSON null becomes Null, not Unassigned, so the strict conversions to numbers raise
        // instead of giving 0.
        return Null();
    case nlohmann::json::value_t::boolean:
        return Value(json->get<bool>());
    case nlohmann::json::value_t::number_integer:
        return Value(json->get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
        const auto n = json->get<std::uint64_t>();
        // Beyond the Int64 range the constructor would raise EOverflow; a double keeps the
        // magnitude but may lose the last digits.
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return Value(static_cast<double>(n));
        }
        return Value(n);
    }
    case nlohmann::json::value_t::number_float:
        return Value(json->get<double>());
    case nlohmann::json::value_t::string:
        return Value(json->get<std::string>());
    // Objects and arrays stay JSON: `ToText` dumps them and the other conversions refuse them.
    default:
        return *this;
    }
}

void Value::ThrowCannotConvert(ValueKind target) const
{
    // Called on the unwrapped value, so a JSON null is reported as Null. As the function does not
    // return, the generic lambdas need no result after it.
    throw EConvertError(std::string("Impossible de convertir une valeur de type (") + ValueKindName(Kind()) +
                        ") en type (" + ValueKindName(target) + ")");
}

std::string Value::ToText(const TFormatSettings& settings) const
{
    Value holder; // only a JSON scalar is copied out as its plain value
    // Both branches are lvalues, so `plain` is a reference and a large text or blob is not copied.
    // `holder` must outlive it.
    const Value& plain = Kind() == ValueKind::Json ? (holder = Unwrapped()) : *this;
    return std::visit(
        Overloaded{[](std::monostate) { return std::string(); }, [](std::nullptr_t) { return std::string(); },
                   [](bool v) { return BoolToStr(v, true); }, [](std::int64_t v) { return IntToStr(v); },
                   [&](double v) { return FloatToStr(v, settings); },
                   [&](Money v) { return CurrToStr(v, settings); },
                   [&](TDateTime v) { return DateTimeToStr(v, settings); },
                   [](const std::string& v) { return v; },
                   [](const Bytes& v) { return std::string(v.begin(), v.end()); },
                   [](const JsonValue& v) { return v.Document().dump(); }},
        plain.storage_);
}

std::int64_t Value::ToInt64() const
{
    Value holder; // only a JSON scalar is copied out as its plain value
    const Value& plain = Kind() == ValueKind::Json ? (holder = Unwrapped()) : *this;
    // Unassigned has its own lambda and gives 0; Null, blobs, JSON objects and arrays reach the
    // generic one and raise.
    return std::visit(
        Overloaded{[](std::monostate) -> std::int64_t { return 0; },
                   [](bool v) -> std::int64_t { return v ? 1 : 0; }, [](std::int64_t v) { return v; },
                   [](double v) { return RoundedOrThrow(v); }, [](Money v) { return UnitsHalfEven(v); },
                   [](TDateTime v) { return RoundedOrThrow(v.Value()); },
                   [](const std::string& v) {
                       if (const auto n = TextToInt64(v)) {
                           return *n;
                       }
                       // Reached only with a text that `TryStrToInt64` has already refused, so
                       // this call is there to report the failure.
                       return StrToInt64(v);
                   },
                   [&](const auto&) -> std::int64_t { plain.ThrowCannotConvert(ValueKind::Int64); }},
        plain.storage_);
}

double Value::ToDouble() const
{
    Value holder; // only a JSON scalar is copied out as its plain value
    const Value& plain = Kind() == ValueKind::Json ? (holder = Unwrapped()) : *this;
    // An Int64 beyond 2^53 may be rounded to a neighbouring double.
    return std::visit(Overloaded{[](std::monostate) { return 0.0; }, [](bool v) { return v ? 1.0 : 0.0; },
                                 [](std::int64_t v) { return static_cast<double>(v); },
                                 [](double v) { return v; }, [](Money v) { return v.ToDouble(); },
                                 [](TDateTime v) { return v.Value(); },
                                 [](const std::string& v) { return TextToFloat(v); },
                                 [&](const auto&) -> double { plain.ThrowCannotConvert(ValueKind::Double); }},
                      plain.storage_);
}

Money Value::ToMoney() const
{
    Value holder; // only a JSON scalar is copied out as its plain value
    const Value& plain = Kind() == ValueKind::Json ? (holder = Unwrapped()) : *this;
    // Int64 and text go straight to Money with no double in between here; reals and dates pass
    // through `FromDouble`.
    return std::visit(Overloaded{[](std::monostate) { return Money(); },
                                 [](bool v) { return Money::FromUnits(v ? 1 : 0); },
                                 [](std::int64_t v) { return Money::FromUnits(v); },
                                 [](double v) { return Money::FromDouble(v); }, [](Money v) { return v; },
                                 [](TDateTime v) { return Money::FromDouble(v.Value()); },
                                 [](const std::string& v) { return Money::Parse(v); },
                                 [&](const auto&) -> Money { plain.ThrowCannotConvert(ValueKind::Money); }},
                      plain.storage_);
}

bool Value::ToBoolean() const
{
    Value holder; // only a JSON scalar is copied out as its plain value
    const Value& plain = Kind() == ValueKind::Json ? (holder = Unwrapped()) : *this;
    // Numbers are true when not zero, but a date raises: it has no lambda of its own.
    return std::visit(Overloaded{[](std::monostate) { return false; }, [](bool v) { return v; },
                                 [](std::int64_t v) { return v != 0; }, [](double v) { return v != 0; },
                                 [](Money v) { return !v.IsZero(); },
                                 [](const std::string& v) { return StrToBool(v); },
                                 [&](const auto&) -> bool { plain.ThrowCannotConvert(ValueKind::Boolean); }},
                      plain.storage_);
}

TDateTime Value::ToDateTime(const TFormatSettings& settings) const
{
    Value holder; // only a JSON scalar is copied out as its plain value
    const Value& plain = Kind() == ValueKind::Json ? (holder = Unwrapped()) : *this;
    // Numbers are taken as days, yet a Boolean raises, as it matches the generic lambda exactly.
    return std::visit(
        Overloaded{[](std::monostate) { return kNoDate; },
                   [](std::int64_t v) { return TDateTime(static_cast<double>(v)); },
                   [](double v) { return TDateTime(v); }, [](Money v) { return TDateTime(v.ToDouble()); },
                   [](TDateTime v) { return v; },
                   [&](const std::string& v) { return TextToDateTime(v, settings); },
                   [&](const auto&) -> TDateTime { plain.ThrowCannotConvert(ValueKind::DateTime); }},
        plain.storage_);
}

std::string Value::ToTextOr(std::string_view def, const TFormatSettings& settings) const
{
    // An empty text is a value and is returned as it is, not replaced by `def`.
    return HoldsNoValue() ? std::string(def) : ToText(settings);
}

std::int64_t Value::ToInt64Or(std::int64_t def) const
{
    // The default covers a missing value only: a text that is not a number still raises.
    return HoldsNoValue() ? def : ToInt64();
}

double Value::ToDoubleOr(double def) const
{
    return HoldsNoValue() ? def : ToDouble();
}

Money Value::ToMoneyOr(Money def) const
{
    return HoldsNoValue() ? def : ToMoney();
}

bool Value::ToBooleanOr(bool def) const
{
    return HoldsNoValue() ? def : ToBoolean();
}

TDateTime Value::ToDateTimeOr(TDateTime def, const TFormatSettings& settings) const
{
    return HoldsNoValue() ? def : ToDateTime(settings);
}

bool operator==(const Value& left, const Value& right)
{
    Value holderA;
    Value holderB;
    const Value& a = left.Kind() == ValueKind::Json ? (holderA = left.Unwrapped()) : left;
    const Value& b = right.Kind() == ValueKind::Json ? (holderB = right.Unwrapped()) : right;
    if (IsNumeric(a) && IsNumeric(b)) {
        return SameNumber(a, b);
    }
    const std::string* textA = a.Get<std::string>();
    const std::string* textB = b.Get<std::string>();
    // Puts the text on the right so the next block handles both orders; `b` is no text here, so
    // this recurs once. `Get<bool>()` tests for presence, so false qualifies too.
    if (textA && (IsNumeric(b) || b.Get<bool>())) {
        return b == Value(*textA);
    }
    if (textB && (IsNumeric(a) || a.Get<bool>())) {
        if (a.Get<bool>()) {
            const auto boolean = TryStrToBool(*textB);
            return boolean && *boolean == *a.Get<bool>();
        }
        // The text "12.5" is read as a Double and equals an amount of 12.50. A date is compared
        // this way too: the text is read as a number, not as a date.
        const auto number = NumberOfText(*textB);
        return number && SameNumber(a, *number);
    }
    // Different kinds are unequal here, and two texts compare as written: "1" differs from "1.0".
    return a.storage_ == b.storage_;
}

} // namespace ardela::foundation
