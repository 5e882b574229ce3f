#pragma once

#include "data/orm/sql_record.h"

#include <cstdint>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::accounting {

// Adds a row whose unique `Numero` the windows never set, and gives it its row ID as number.
// Until then the row holds Provisoire, a negative number that no stored row keeps; the caller's
// transaction makes the two writes one.
data::TID AjouteNumeroteParID(data::TSQLRest& Rest, data::TSQLRecord& Row, std::int32_t& Numero,
                              std::int32_t Provisoire);

} // namespace ardela::accounting
