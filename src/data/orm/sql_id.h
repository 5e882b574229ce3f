#pragma once

#include <cstdint>

namespace ardela::data {

// The integer primary key of every table, apart from the record classes so that an interface
// can name IDs without the descriptors.
using TID = std::int64_t;

} // namespace ardela::data
