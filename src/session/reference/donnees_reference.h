#pragma once

// The reference base built from the data the program ships (data/reference/), for the local
// server and the stand-in, which have no maker's server to hold one.

#include <string>

namespace ardela::session {

// The folder "data/<Nom>/" of what the program ships: beside the program when it is there (an
// installation), else the source tree's, which the build records (a build run from its tree).
// Ends with "/".
std::string DossierDonneesLivrees(const std::string& Nom);
// The shipped reference data: DossierDonneesLivrees("reference").
std::string DossierDonneesReference();

// A new reference base in the SQLite file `fichier` with the reference model ("BP") and the
// rows of every file of `dossier` (a file that cannot be read is shown, as the folder import
// does). The base is written beside its final name and put in place once made, so a failure
// leaves no half-made base; an existing file is refused.
void CreeBaseParametrage(const std::string& fichier, const std::string& dossier);

} // namespace ardela::session
