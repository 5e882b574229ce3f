#pragma once

// What the program's command line asks at start-up, and the leftovers of earlier runs that every
// start removes.

#include <string>
#include <vector>

namespace ardela::ui {

struct LigneCommande {
    // "Debug" as the first argument: the advanced debug log.
    bool ModeDebug = false;
    // "MiseAJourEnCours" as the only argument: the downloaded program's turn in an update; it
    // swaps itself in and starts again, without a window.
    bool MiseAJourEnCours = false;
    // "PremierLancement" as the only argument: the first start after an update.
    bool PremierLancement = false;
    // The values of the options "/f" (written with a slash, never a minus sign), in order.
    std::vector<std::string> ValeursF;
};

// The arguments without the program's name; words are compared without regard to case.
LigneCommande LitLigneCommande(const std::vector<std::string>& arguments);

// Deletes "BaseNF.s3db" and the obsolete "Log/" folder from the folder that stands for the
// program's own (the parent of the user-data folder: the program's folder is read-only).
void NettoieDemarrage();

} // namespace ardela::ui
