#pragma once

#include "data/orm/sql_column.h"

#include <optional>
#include <string>

namespace ardela::data {

// A column's value as the ORM writes it into SQL: integers in decimal (Booleans 0 or 1,
// enumerations by ordinal), floating numbers in their shortest exact form with ".", dates in
// ISO 8601, JSON documents as their JSON text, blobs in Base64; none for NULL.
std::optional<std::string> ColumnText(const TSQLColumn& column, const foundation::Persistent& record);

} // namespace ardela::data
