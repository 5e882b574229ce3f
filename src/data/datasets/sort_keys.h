#pragma once

#include "data/datasets/qd_field.h"
#include "foundation/core/value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ardela::data {

// Order-preserving 64-bit keys of the cells of one column, so that a sort compares integers
// instead of values: key order is the order of FieldCompareOf for the field's type. Null and the
// smallest values may both give 0, so equal zero keys must be compared again on the cells.
// Texts get their rank among the column's distinct texts (ASCII case ignored). None when a cell
// is not of the field's type.
std::optional<std::vector<std::uint64_t>>
SortKeysOf(TFieldType type, std::size_t count,
           const std::function<const foundation::Value&(std::size_t)>& cell);

} // namespace ardela::data
