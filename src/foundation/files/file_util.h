#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <vector>

// Files, folders and wildcard masks. Deletions, copies and folder removals retry a fixed number
// of times, because another program (a backup tool, an indexer, the user's editor) may hold a
// file for a moment.
namespace ardela::foundation {

// One row of the character table: a character, its HTML entity and its replacement in file names.
struct THtmlCodeRec {
    char32_t character;
    const char* entity;
    const char* replacement;
};

// The 76 rows, in their order.
const std::array<THtmlCodeRec, 76>& HtmlCodes();

// The wait between two tries; tests install one that does not sleep, and an empty one restores
// the thread's sleep. Returns the previous one.
using RetrySleeper = std::function<void(std::chrono::milliseconds)>;
RetrySleeper SetRetrySleeper(RetrySleeper sleeper);

// True when the file is absent or could be deleted (10 tries, 1000 ms apart).
bool EffaceFichier(const std::string& fileName);
// Sets the permission bits of a file or folder (10 tries, 100 ms apart).
bool FixeAttributs(const std::string& fileName, mode_t attributs);
// Removes an empty folder (10 tries, 100 ms apart); false when it is absent or not empty.
bool SupprimeDossier(const std::string& dossier);
// 0 on success, 1 on failure. The destination is replaced only once the new content is safely
// written beside it.
int CopieFichier(const std::string& source, const std::string& destination);

// The one writer of every save: the new content goes to a temporary beside the file (same
// folder, a name that only these temporaries have), is flushed to the disk, then renamed over
// the file and the folder flushed, so that a crash at any moment leaves the old content or the
// new one, whole. `mode` is that of the new file from its creation (the umask applies): 0600
// keeps a secret private at every moment. A file that exists keeps no wider mode than it had,
// and one that may not be written (read-only) is not replaced. A final symbolic link is followed: the file it
// points at is replaced and the link stays. On failure the temporary goes and the file stays
// as it was; the errors of the system raise TVortanErreur, those of `write` pass through.
void EcritFichierSur(const std::string& fileName, std::string_view content, mode_t mode = 0644);
void EcritFichierSur(const std::string& fileName, const std::function<void(std::ostream&)>& write,
                     mode_t mode = 0644);
// What a save does to a file that exists already: `Refuse` fails with EEXIST, checked in the
// rename itself so that a file that appears meanwhile is not replaced either.
enum class ExistingFile { Replace, Refuse };

// The same for the callers that raise their own error class: the system's error, or none.
std::error_code WriteFileBeside(const std::string& fileName, const std::function<void(std::ostream&)>& write,
                                mode_t mode = 0644, ExistingFile existing = ExistingFile::Replace);

// For a writer that fills its file by other means (a base that SQLite writes): an empty
// temporary beside `fileName`, named as the temporaries of EcritFichierSur so that the purges
// know it, and then its placing over `fileName` (flushed, renamed, the folder flushed; a final
// symbolic link is replaced, never followed). Both raise TVortanErreur.
std::string CreeTemporaireEcriture(const std::string& fileName, mode_t mode = 0600);
void PlaceTemporaireEcriture(const std::string& temporary, const std::string& fileName);

// Whether a name is that of a temporary of EcritFichierSur, and the process that wrote it.
bool EstFichierTemporaireEcriture(const std::string& name, pid_t* owner = nullptr);
// Deletes, below a folder (in it alone without `sousDossiers`), the temporaries that writers
// killed before their rename left (those of running processes stay). Symbolic links are never
// followed. Returns the count.
int PurgeFichiersTemporairesEcriture(const std::string& dossier, bool sousDossiers = true);
// Called with its folder the first time this process writes a temporary there, so that the
// folders of the saves are known to the next start's purge. Empty: nothing is noted.
void SetNoteDossierTemporaire(std::function<void(const std::string&)> note);

// Removes `count` bytes at `position` (from 0) inside a file.
void SupprimeOctetsFichier(const std::string& fileName, std::int64_t position, std::int64_t count);
// Makes room for `count` zero bytes at `position` inside a file.
void InsereOctetsFichier(const std::string& fileName, std::int64_t position, std::int64_t count);

// The path with its file-name part cleaned by the character table.
std::string NomFichierValide(const std::string& chemin);
// A text (a label, a name) as one file name: no folder separator, drive mark or control character,
// never "." or "..", then cleaned as NomFichierValide does.
std::string NomFichierDepuisTexte(std::string texte);

// Wildcard match ("*" any run, "?" one character).
bool CorrespondMasque(const std::string& nom, const std::string& masque, bool ignorerCasse);

// Entry kinds that ListeFichiers selects.
enum class TTypeFichier : unsigned {
    ReadOnly = 1 << 0,
    Hidden = 1 << 1,
    System = 1 << 2,
    VolumeLabel = 1 << 3,
    Folder = 1 << 4,
    Archive = 1 << 5,
    Normal = 1 << 6,
};
using TTypesFichier = unsigned;
constexpr TTypesFichier operator|(TTypeFichier a, TTypeFichier b)
{
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}

// One entry of a folder, its kind read without following symbolic links: a link, even to a
// folder, is never a folder, so that no walk leaves the tree through one.
struct FolderEntry {
    std::string name;
    std::string path;
    bool folder;
    mode_t mode;
};
// The entries of a folder in name order. A folder that cannot be read sets `error` and gives
// what was read before.
std::vector<FolderEntry> ReadFolderEntries(const std::string& folder, std::error_code& error);

// Names (sorted) of the entries of a folder that match one of the masks ("*.txt;*.csv").
int ListeFichiers(const std::string& dossier, const std::string& masques, TTypesFichier types,
                  std::vector<std::string>& liste);
// Adds the full paths of every file below the folder whose name matches the mask (case ignored).
int RechercheFichiers(const std::string& dossier, const std::string& masque, std::vector<std::string>& liste);
// Deletes the files of a folder tree that match the mask, and the folders themselves when asked.
// Symbolic links are deleted as links: what they point at is never entered nor touched.
int VideDossier(const std::string& dossier, bool avecRetries, bool supprimeDossiers,
                const std::string& masque);
int VideDossierSansErreur(const std::string& dossier, bool avecRetries, bool supprimeDossiers,
                          const std::string& masque);

} // namespace ardela::foundation
