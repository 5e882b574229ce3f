#pragma once

#include <string>

// Shortcuts as desktop entries of the freedesktop.org desktop: links that open their target,
// never a command line.
namespace ardela::foundation {

// Writes the shortcut `nomLien` (".desktop" added when missing) toward the file or folder `cible`.
void CreerRaccourci(const std::string& cible, const std::string& nomLien, const std::string& description);
// The user's desktop folder ($XDG_DESKTOP_DIR, else ~/Desktop), with a final separator.
std::string DossierBureau();
// A shortcut named `nom` on the user's desktop ($XDG_DESKTOP_DIR, else ~/Desktop).
void CreerRaccourciBureau(const std::string& cible, const std::string& nom);

} // namespace ardela::foundation
