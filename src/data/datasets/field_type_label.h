#pragma once

#include "data/datasets/field_type.h"

#include <string>

namespace ardela::data {

// The label that screens show for a field type: French for the common types, the type's
// identifier for the others.
const std::string& FieldTypeLabel(TFieldType type);

} // namespace ardela::data
