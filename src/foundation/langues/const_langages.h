#pragma once

#include <string>

namespace ardela::foundation {

// Puts each word at the front of its list of texts read as true or false, unless the list
// already holds it (compared without regard to case).
void AjouteMotsBooleens(const std::string& motVrai, const std::string& motFaux);

// The Boolean words of a system's locale identifier: French systems write "vrai"/"faux" and read
// "true"/"false" too; others the other way round. A system the program was not made for (other
// than 1031, 1033, 1036, 2057 and 3081) is told so through Interaction() first.
void InitMotsBooleens(int localeId);

// InitMotsBooleens for the system's locale identifier; the program's start calls it once.
void InitMotsBooleensSysteme();

} // namespace ardela::foundation
