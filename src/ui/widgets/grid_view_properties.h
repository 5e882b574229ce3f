#pragma once
// The report references that a list keeps with its stored layout, in a section of the
// project's layout text. The text comes back from the user's store, so it is read as outside
// input; a layout of another format is neither changed nor read.
#include <string>
#include <utility>
#include <vector>

namespace ardela::ui {

using TProprietesVue = std::vector<std::pair<std::string, std::string>>;

// Raises EGridLayout for a value holding a line break, and for a layout that does not read or
// would not read the same once they are added.
std::string AvecProprietesVue(const std::string& Stream, const TProprietesVue& proprietes);
// The stored values of those names, in their order; a name not stored is left out.
TProprietesVue LitProprietesVue(const std::string& Stream, const std::vector<std::string>& noms);

} // namespace ardela::ui
