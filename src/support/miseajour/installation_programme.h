#pragma once

// How this program is installed and how a new version takes its place. A program run from a
// folder its user may write (a build tree, an unpacked release) updates itself: the checked new
// file waits beside it as "ArdelaNew", is started with "MiseAJourEnCours", and takes the program's
// name by a rename; a program that a package manager installed leaves its update to that manager.

#include <filesystem>

namespace ardela::support {

// The program's file in its folder, and a new version waiting for its swap beside it.
constexpr const char* kNomProgramme = "ardela";
constexpr const char* kNomNouveauProgramme = "ArdelaNew";

enum class TModeInstallation {
    miAutonome, // the program replaces itself
    miPaquet,   // the system's packages replace it
};

// miPaquet for a folder under the system's folders (/usr, /bin, /sbin, /lib, /opt, /snap) or one
// the user cannot write; miAutonome otherwise.
TModeInstallation ModeInstallation(const std::filesystem::path& dossierProgramme);

// The checked file and its signature become the folder's "ArdelaNew" by a rename (an older one
// is replaced); answers its path. The file must stand in the same folder.
std::filesystem::path InstalleNouveauProgramme(const std::filesystem::path& verifie,
                                               const std::filesystem::path& dossierProgramme);

// "MiseAJourEnCours", run by the new program `soi`: once its signature checks again, it takes
// the program's name in its folder by one rename (the old file goes at once, even while the old
// process ends), and the program to start with "PremierLancement" is answered. Raises
// ETelechargement when `soi` is no waiting new program or does not check: the old program stays.
std::filesystem::path EchangeProgramme(const std::filesystem::path& soi);

// "PremierLancement": removes what a swap left (the signature of the old new program).
void NettoieMiseAJour(const std::filesystem::path& dossierProgramme);

} // namespace ardela::support
