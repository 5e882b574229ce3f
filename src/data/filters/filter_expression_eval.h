#pragma once

#include "data/filters/filter_expression.h"

#include <optional>
#include <string_view>

namespace ardela::data {

// The current row as a filter sees it. Datasets and memory tables implement it; field names
// should be matched without regard to ASCII case, as datasets find their fields.
class IFilterRow {
public:
    virtual ~IFilterRow() = default;
    virtual bool HasField(std::string_view name) const = 0;
    virtual foundation::Value FieldValue(std::string_view name) const = 0;
};

// The value of the expression on the row; Null stands for SQL's unknown. Every field of the
// expression is read, so a name the row lacks raises EFilterExpression on the first row
// whatever the values.
foundation::Value EvaluateFilter(const FilterNode& node, const IFilterRow& row, const FilterOptions& options);

// A value as a condition: a Boolean itself, a number true when not 0, a text when not empty, any
// other value false; nullopt for Null (unknown).
std::optional<bool> FilterTruthOf(const foundation::Value& value);

// Whether a row with that expression value passes: unknown does not.
bool FilterAccepts(const foundation::Value& value);

// "= 'text*'" and "<> 'text*'": the prefix when the comparison is a prefix match under these
// options, nullopt otherwise.
std::optional<std::string_view> FilterPrefixOf(const FilterNode& comparison, const FilterOptions& options);

} // namespace ardela::data
