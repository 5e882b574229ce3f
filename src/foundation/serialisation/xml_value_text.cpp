/*
 * Converts property values to the texts of an XML document and back. Writing and reading both
 * choose the form by the property's type, and sets and dates have paired helpers for the two
 * directions. Floats and dates use a settings object that the caller passes in, so that one
 * document can keep one set of forms. A kind that has no text form gives nothing when written and
 * raises when read.
 */
#include "xml_value_text.h"

#include "foundation/core/decimal_text.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/number_text.h"
#include "foundation/text/text_case.h"

namespace ardela::foundation {
namespace {

// Bit i of the mask stands for the member with ordinal i, so the names come out in ordinal order:
// with members a, b, c, mask 5 (binary 101) gives "[a,c]" and mask 0 gives "[]".
std::string SetText(const EnumInfo& info, std::uint64_t mask)
{
    std::string text = "[";
    for (std::size_t i = 0; i < info.Count(); ++i) {
        if (((mask >> i) & 1) == 0) {
            continue;
        }
        // More than the opening bracket means that a name is already there, so a comma must come
        // first.
        if (text.size() > 1) {
            text += ',';
        }
        text += info.NameOf(static_cast<std::int64_t>(i));
    }
    return text + "]";
}

std::int64_t OrdinalOfName(const EnumInfo& info, std::string_view name)
{
    const auto ordinal = info.OrdinalOf(name);
    if (!ordinal) {
        throw EConvertError("Elément de propriété incorrect : " + std::string(name));
    }
    return *ordinal;
}

// Undoes SetText: "[a, c]" gives 1 << 0 | 1 << 2, which is 5. The brackets may be missing, blanks
// around names are dropped, and a repeated name sets the same bit again.
std::int64_t SetMask(const EnumInfo& info, std::string_view text)
{
    text = TrimBlanks(text);
    if (text.starts_with('[')) {
        text.remove_prefix(1);
    }
    if (text.ends_with(']')) {
        text.remove_suffix(1);
    }
    std::uint64_t mask = 0;
    while (!TrimBlanks(text).empty()) {
        const std::size_t comma = text.find(',');
        mask |= std::uint64_t{1} << OrdinalOfName(info, TrimBlanks(text.substr(0, comma)));
        // After the last name no comma is found, and the emptied text ends the loop. A comma after
        // the last name adds nothing, since what follows it is empty.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return static_cast<std::int64_t>(mask);
}

bool BooleanOfText(std::string_view text)
{
    if (SameText(text, "true")) {
        return true;
    }
    // The writer's "-1" comes back as true by this path, being a number other than 0.
    const auto number = TryTextToFloat(text);
    return number && *number != 0;
}

std::string DateTimeText(PropertyType type, TDateTime value, const TFormatSettings& settings)
{
    switch (type) {
    case PropertyType::Date:
        return DateToStr(value, settings);
    case PropertyType::Time:
        return TimeToStr(value, settings);
    default:
        return DateTimeToStr(value, settings);
    }
}

TDateTime DateTimeOfText(PropertyType type, std::string_view text, const TFormatSettings& settings)
{
    switch (type) {
    case PropertyType::Date:
        return StrToDate(text, settings);
    case PropertyType::Time:
        return StrToTime(text, settings);
    default:
        return StrToDateTime(text, settings);
    }
}

} // namespace

TFormatSettings XmlFormatSettings()
{
    // A copy is changed, so the current settings stay as they are. The date forms still come from
    // them: a document has to be read under the same forms it was written with.
    TFormatSettings settings = CurrentFormatSettings();
    settings.DecimalSeparator = '.';
    return settings;
}

std::optional<std::string> XmlValueText(const PropertyDescriptor& property, const Value& value,
                                        const TFormatSettings& settings)
{
    if (value.IsNull()) {
        return std::nullopt;
    }
    switch (property.Type()) {
    case PropertyType::Boolean:
        return value.ToBoolean() ? "-1" : "0";
    case PropertyType::Integer:
    case PropertyType::RecordId:
    case PropertyType::CascadeId:
    case PropertyType::RecordVersion:
        return IntToStr(value.ToInt64());
    case PropertyType::Enumeration:
        return property.Enumeration()->NameOf(value.ToInt64());
    case PropertyType::Set:
        return SetText(*property.Enumeration(), static_cast<std::uint64_t>(value.ToInt64()));
    case PropertyType::Float:
        return FloatToStr(value.ToDouble(), settings);
    case PropertyType::Currency:
        return CurrToStr(value.ToMoney(), settings);
    case PropertyType::DateTime:
    case PropertyType::Date:
    case PropertyType::Time:
        return DateTimeText(property.Type(), value.ToDateTime(), settings);
    case PropertyType::Text:
        return value.ToText();
    default:
        return std::nullopt;
    }
}

// Keep these kinds the same as those of XmlValueText and XmlTextValue: a kind accepted here but
// absent from XmlTextValue would raise there.
bool IsXmlReadable(PropertyType type)
{
    switch (type) {
    case PropertyType::Boolean:
    case PropertyType::Integer:
    case PropertyType::RecordId:
    case PropertyType::CascadeId:
    case PropertyType::RecordVersion:
    case PropertyType::Enumeration:
    case PropertyType::Set:
    case PropertyType::Float:
    case PropertyType::Currency:
    case PropertyType::DateTime:
    case PropertyType::Date:
    case PropertyType::Time:
    case PropertyType::Text:
        return true;
    default:
        return false;
    }
}

Value XmlTextValue(const PropertyDescriptor& property, std::string_view text, const TFormatSettings& settings)
{
    switch (property.Type()) {
    case PropertyType::Boolean:
        return Value(BooleanOfText(text));
    case PropertyType::Integer:
    case PropertyType::RecordId:
    case PropertyType::CascadeId:
    case PropertyType::RecordVersion:
        return Value(TryStrToInt64(text).value_or(-1));
    case PropertyType::Enumeration:
        return Value(OrdinalOfName(*property.Enumeration(), TrimBlanks(text)));
    case PropertyType::Set:
        return Value(SetMask(*property.Enumeration(), text));
    case PropertyType::Float:
        return Value(TryStrToFloat(text, settings).value_or(0.0));
    case PropertyType::Currency:
        return Value(TryStrToCurr(text).value_or(Money()));
    case PropertyType::DateTime:
    case PropertyType::Date:
    case PropertyType::Time:
        return Value(DateTimeOfText(property.Type(), text, settings));
    case PropertyType::Text:
        return Value(std::string(text));
    default:
        throw EConvertError("Propriété non lisible en XML");
    }
}

} // namespace ardela::foundation
