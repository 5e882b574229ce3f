#pragma once

#include <string>

// Shortcuts as desktop entries of the freedesktop.org desktop: links that open their target,
// never a command line; and the program's own launcher.
namespace ardela::foundation {

// Writes the shortcut `nomLien` (".desktop" added when missing) toward the file or folder `cible`.
void CreerRaccourci(const std::string& cible, const std::string& nomLien, const std::string& description);
// The user's desktop folder, with a final separator: $XDG_DESKTOP_DIR, else the one the
// user's "user-dirs.dirs" names (as `xdg-user-dir DESKTOP`), else ~/Desktop.
std::string DossierBureau();
// A launcher named `nom` on the user's desktop that starts `programme` with that theme icon;
// answers the file written.
std::string CreerLanceurBureau(const std::string& programme, const std::string& nom,
                               const std::string& icone);

} // namespace ardela::foundation
