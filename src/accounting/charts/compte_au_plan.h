#pragma once

// Whether the accounts a person typed can carry ledger lines: the generation refuses a line on an
// account that is not a terminal account of the year's chart, so every save of an entry, a loan
// or an asset is checked first and names the account, rather than writing what cannot be posted.

#include "foundation/errors/error.h"

#include <optional>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

class ECompteHorsPlan : public foundation::Error {
public:
    using foundation::Error::Error;
};

// An account typed in a window, with the caption of its field.
struct CompteSaisi {
    std::string Libelle;
    std::string Numero;
};

// The accounts of the list (empty ones ignored) that are not terminal accounts of the chart of
// the context's fiscal year, in the list's order.
std::vector<std::string> ComptesHorsPlan(session::IBaseComptable& Base,
                                         const std::vector<std::string>& Comptes);

// The message that names the first typed account outside the chart; none when all are in it.
std::optional<std::string> RefusComptesHorsPlan(session::IBaseComptable& Base,
                                                const std::vector<CompteSaisi>& Comptes);

} // namespace ardela::accounting
