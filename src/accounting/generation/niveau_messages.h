#pragma once

// The light of the entries' generation: the worst level of its messages.

#include "foundation/core/ardela_consts.h"
#include "foundation/core/value.h"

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

} // namespace ardela::accounting
