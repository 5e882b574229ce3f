#pragma once
// What the support staff's editor of one row of the server's report store reads and writes: the
// base types of the row as ticks, the columns that an edit changed, and whether the row's file
// is a text that the editor may show and write back.
#include "foundation/errors/error.h"

#include <array>
#include <string>
#include <vector>

namespace ardela::session {

class TSQLEtats;

class EInformationEtat : public foundation::Error {
public:
    using Error::Error;
};

// The base types 0 (every base) to 18.
constexpr int kNombreTypesBase = 19;
using TTypesBaseCoches = std::array<bool, kNombreTypesBase>;

// A list such as ";3;7;" ticks each number between ";"; a lone number ticks its entry; an empty
// text ticks nothing. Any other text is refused with EInformationEtat.
TTypesBaseCoches TypesBaseCoches(const std::string& TypeBase);
// ";0;" when entry 0 is ticked, else ";" + each ticked number, then ";" (a lone ";" for none).
std::string TexteTypesBase(const TTypesBaseCoches& Coches);

// The simple columns whose values differ between the row read and the row edited.
std::vector<std::string> ColonnesModifiees(const TSQLEtats& Lu, const TSQLEtats& Saisi);

// Whether the file is a text that can be edited as lines and written back unchanged: UTF-8
// without NUL, and not a compressed stream.
bool FichierEditable(const std::string& Contenu);

} // namespace ardela::session
