#pragma once

#include <string>

// The places of the running installation. The program's own folder is read-only; what the
// program writes goes to the user-data folder "ArDeLaUserData/" below a writable parent:
// $ARDELA_HOME when set, else $XDG_DATA_HOME/ArDeLa (by default ~/.local/share/ArDeLa).
// Every folder path ends with "/".
namespace ardela::foundation {

// Sets the folders from the program's own path and the environment, creates the user-data and
// log folders, purges what earlier runs left in the temporary folder (and the temporaries of
// saves killed before their rename, below the user-data parent) and creates this process's
// own temporary folder. Calling it again starts over (tests do).
void InitialiseDossiersProgramme();
// Purges this process's temporary folder and clears the folders.
void FinaliseDossiersProgramme();

const std::string& CheminProgramme();
const std::string& DossierProgramme();
// The writable folder that stands for "beside the program".
const std::string& DossierParentUserData();
const std::string& DossierUserData();
const std::string& DossierLog();
// The log manager moves the log folder to its own destination folder.
void SetDossierLog(const std::string& dossier);
// This process's own temporary folder, inside DossierUserData() + "Temp/": other instances
// running at the same time have their own, so a purge never takes their files.
const std::string& DossierTemp();
// The temporary folder shared by every instance.
std::string DossierTempCommun();

// A new folder (and a new empty file) in DossierTemp(), named "Temp" + the time as
// "yyyymmddhhmmsszzz"; a name already taken gets a counter, so no two calls share one.
std::string CreeRepertoireTemporaire();
std::string CreeFichierTemporaire();

// Makes a path absolute against `base` (a folder ending with "/"), and makes sure a folder
// path ends with "/".
std::string CheminAbsolu(const std::string& chemin, const std::string& base);
std::string AvecSeparateurFinal(const std::string& dossier);

} // namespace ardela::foundation
