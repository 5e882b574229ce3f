#pragma once

// The light of the entries' generation: the worst level of its messages; and the readers of what
// the server writes in them.

#include "foundation/core/ardela_consts.h"
#include "foundation/core/value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// The highest level of the generation messages of the clause (":name" values bound in order);
// `neNone` without one.
foundation::TNiveauErreur GetMaxNiveauErreur(session::IBaseComptable& Base, const std::string& Where,
                                             const std::vector<foundation::Value>& Valeurs);
// That of the working fiscal year and sector: the accounting light.
foundation::TNiveauErreur NiveauMessages(session::IBaseComptable& Base);

// The IDs of a finding's `IDReference` texts: only whole positive numbers, each once, in order.
std::vector<std::int64_t> IdentifiantsReference(const std::vector<std::string>& References);
// Whether a help link may be opened: an http or https address.
bool LienAideOuvrable(const std::string& Lien);

} // namespace ardela::accounting
