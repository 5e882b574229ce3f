#pragma once

#include "foundation/core/value.h"

#include <compare>
#include <optional>
#include <string>

namespace ardela::data {

// How two values of a filter compare (docs/filters.md, "Comparisons"): numbers, amounts, dates
// and Booleans by value; a text against one of those read as that type, or else both as texts;
// texts by their characters. No answer when either side is null (SQL's unknown).
std::optional<std::partial_ordering> CompareFilterValues(const foundation::Value& a,
                                                         const foundation::Value& b, bool foldCase);

// The value as a text for LIKE and the "text*" prefix match; nullopt for null.
std::optional<std::string> FilterTextOf(const foundation::Value& value);

} // namespace ardela::data
