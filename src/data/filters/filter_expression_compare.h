#pragma once

#include "foundation/core/value.h"

#include <compare>
#include <optional>
#include <string>

namespace ardela::data {

// How a text reads as each kind of value it may be compared with (docs/filters.md,
// "Comparisons"), worked out once for a literal rather than on every row.
class FilterTextReadings {
public:
    explicit FilterTextReadings(const std::string& text);

    // The text read as that kind (Int64 and Double: a number); none when it does not read so.
    const std::optional<foundation::Value>& As(foundation::ValueKind kind) const;

private:
    std::optional<foundation::Value> number_;
    std::optional<foundation::Value> amount_;
    std::optional<foundation::Value> date_;
    std::optional<foundation::Value> boolean_;
};

// How two values of a filter compare (docs/filters.md, "Comparisons"): numbers, amounts, dates
// and Booleans by value; a text against one of those read as that type, or else both as texts;
// texts by their characters. No answer when either side is null (SQL's unknown). The readings
// of a side that is a literal text may be given, so that it is not read again.
std::optional<std::partial_ordering> CompareFilterValues(const foundation::Value& a,
                                                         const foundation::Value& b, bool foldCase,
                                                         const FilterTextReadings* readingsA = nullptr,
                                                         const FilterTextReadings* readingsB = nullptr);

// The value as a text for LIKE and the "text*" prefix match; nullopt for null.
std::optional<std::string> FilterTextOf(const foundation::Value& value);

} // namespace ardela::data
