#pragma once

#include "foundation/core/format_settings.h"
#include "foundation/descriptors/descriptor.h"

#include <optional>
#include <string>
#include <string_view>

namespace ardela::foundation {

// The settings of the XML texts: the current ones with "." as decimal separator.
TFormatSettings XmlFormatSettings();

// The text of a value property in a document, or nothing for the kinds that are not written
// (blobs, JSON documents, nullable columns). Booleans "-1" and "0", enumerations by name, sets
// "[a,b]", floats in 15 significant digits, dates in the short date and long time forms (a
// date-time without its time at midnight).
std::optional<std::string> XmlValueText(const PropertyDescriptor& property, const Value& value,
                                        const TFormatSettings& settings);

// Whether the property's kind is read back from a document.
bool IsXmlReadable(PropertyType type);

// The value of a text read from a document: an integer that is not one reads -1, a float or an
// amount that is not one reads 0, a Boolean reads false unless it is "true" or a number other
// than 0; an enumeration or set member name that does not exist fails with
// "Elément de propriété incorrect : %s"; a date that is not one fails with the date parser's
// message.
Value XmlTextValue(const PropertyDescriptor& property, std::string_view text,
                   const TFormatSettings& settings);

} // namespace ardela::foundation
