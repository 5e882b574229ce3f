#pragma once

// Reading the fields of the entry engines' datasets: an ordinal, a number or a text, a missing or
// null value reading as 0 or empty.

#include "data/datasets/qd_custom_dataset.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ardela::accounting {

inline int Rang(auto member)
{
    return static_cast<int>(member);
}

inline std::int64_t Entier(const data::TQDCustomDataSet& table, std::string_view field)
{
    return table.FieldValue(field).ToInt64Or(0);
}

inline std::string Texte(const data::TQDCustomDataSet& table, std::string_view field)
{
    return table.FieldValue(field).ToTextOr("");
}

} // namespace ardela::accounting
