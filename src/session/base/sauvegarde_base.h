#pragma once

// The backup of the open base into a file that the person chooses, and the restore of such a
// file over the same base: the program's own work for a base that no server backs up.

#include "foundation/work/progress.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ardela::data {
class TSQLModel;
}

namespace ardela::session {

class IBaseComptable;

// The extension of the backups the program writes.
inline constexpr const char* kExtensionSauvegarde = ".ardela";

// Writes every table of the open base into the archive `fichier` (a new version when it exists).
// Raises EBase with the reason when the base is not a local one or the archive cannot be written.
void EnregistreSauvegardeBase(IBaseComptable& base, const std::string& fichier,
                              foundation::TProgressEvent progress);

// What a restore needs of the open base, read before the base is closed: the restore replaces
// its file, which no open base may hold.
struct RestaurationBase {
    std::string Sauvegarde;
    std::string DateSauvegarde; // as the backup's header says it
    std::string NomBase;
    std::string FichierBase;
    std::shared_ptr<const data::TSQLModel> Model;
    std::string Utilisateur;
    std::int64_t Exercice = 0;
};

// Raises EBase with the reason when `sauvegarde` is no readable backup of the open local base.
RestaurationBase PrepareRestauration(IBaseComptable& base, const std::string& sauvegarde);

// Replaces the base's file by the last version of the backup, all or nothing: an archive that
// does not read or a script that fails leave the file as it was (EBase with the reason). The
// restore is written to the restored base's audit trail.
void RestaureSauvegardeBase(const RestaurationBase& restauration, foundation::TProgressEvent progress);

} // namespace ardela::session
