#pragma once

#include "data/datasets/field_type.h"
#include "foundation/core/value.h"

namespace ardela::data {

// FieldValueOf in place: a value that already fits its field is left untouched, so that cells
// are converted without being moved; on a failed conversion the value is unchanged.
void FitFieldValue(TFieldType type, foundation::Value& value);

} // namespace ardela::data
