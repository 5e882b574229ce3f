#pragma once

#include "foundation/core/value.h"

#include <cstdint>
#include <string>
#include <vector>

// Format arguments that an exception keeps: each value holds its own copy, so an exception
// outlives whatever it was raised with.
namespace ardela::foundation {

using TArrayVarRec = std::vector<Value>;

// Appends a text cut to 255 characters.
void AddVarRecString(TArrayVarRec& arr, const std::string& text);
void AddVarRecInteger(TArrayVarRec& arr, std::int64_t value);

} // namespace ardela::foundation
