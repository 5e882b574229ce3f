#pragma once

#include <string>

namespace ardela::session {

class IBaseComptable;

// The technical information block of the open base that support requests carry: the program
// and its machine, the base with its current and extreme fiscal years, and the organisation.
std::string InfoTechniqueBase(IBaseComptable& Base);

} // namespace ardela::session
