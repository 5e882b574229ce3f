#pragma once

#include "data/filters/filter_expression.h"

#include <string_view>

namespace ardela::data {

// Parses a filter text (grammar in docs/filters.md) into its tree. Raises EFilterExpression with
// the line and position of the first fault. An empty text is a fault: the callers decide what
// an empty filter means.
FilterNodePtr ParseFilter(std::string_view text);

} // namespace ardela::data
