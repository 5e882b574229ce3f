#pragma once

#include <string>

namespace ardela::data::testing {

// What a base file holds, read back whole: its tables by name and every row of each in the
// order of its rows, as one text that two equal bases share.
std::string ContenuBase(const std::string& fichier);

} // namespace ardela::data::testing
