/*
 * Works out where the program lives and where it may write, keeps the answers in one process-wide
 * Folders object that the accessors read, and hands out unique temporary names.
 * InitialiseDossiersProgramme derives the paths, purges what dead instances left, then claims a
 * folder for this process; until it has run, the accessors return empty strings. Ownership of a
 * temporary folder rests on an flock held on a sibling ".lock" file for the life of the process,
 * so other instances can tell a live folder from an abandoned one. FinaliseDossiersProgramme
 * empties the folder, releases the lock and clears the paths.
 */
#include "foundation/platform/program_folders.h"

#include "foundation/core/local_time.h"
#include "foundation/files/file_util.h"
#include "foundation/messages/vortan_erreur.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardela::foundation {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockExtension = ".lock";
constexpr const char* kInstancePrefix = "P";

struct Folders {
    std::string cheminProgramme;
    std::string dossierProgramme;
    std::string parentUserData;
    std::string userData;
    std::string log;
    std::string temp;
    std::string instanceLock;
    // Holds the flock while open; -1 means this process has no temporary folder of its own, and
    // finalising then removes nothing.
    int instanceLockFd = -1;
    // Guards only the choice of temporary names; the paths themselves are read and written without
    // a lock.
    std::mutex temporaryNames;
};

Folders& State()
{
    static Folders folders;
    return folders;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string OwnPath()
{
    // A failed read of the link gives an empty path, and the program folder derived from it is
    // then empty too.
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

std::string ParentOfUserData()
{
    const std::string home = Environment("ARDELA_HOME");
    if (!home.empty()) {
        return AvecSeparateurFinal(home);
    }
    const std::string xdg = Environment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask; "/data" gives "/data/ArDeLa/".
    if (!xdg.empty() && xdg[0] == '/') {
        return AvecSeparateurFinal(xdg) + "ArDeLa/";
    }
    return AvecSeparateurFinal(Environment("HOME")) + ".local/share/ArDeLa/";
}

bool IsInstanceFolderName(const std::string& name)
{
    // "P12-0a1b2c3d" qualifies; "P" alone does not, nor does any name with a dot, which keeps lock
    // files out.
    return name.size() > 1 && name.rfind(kInstancePrefix, 0) == 0 && name.find('.') == std::string::npos;
}

// Takes the lock of an instance folder when its owner is gone; -1 when it still runs.
int LockIfAbandoned(const std::string& lockPath)
{
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        // -2 means there is no lock file at all, which callers treat as abandoned; any other
        // failure counts as still running, so the folder is spared.
        return errno == ENOENT ? -2 : -1;
    }
    // The kernel drops an flock when its holder dies, even by a crash, so getting it proves the
    // owner is gone. LOCK_NB keeps start-up from waiting on a live instance.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void RemoveAbandonedInstance(const std::string& folder, const std::string& lockPath)
{
    const int fd = LockIfAbandoned(lockPath);
    if (fd == -1) {
        return;
    }
    // Runs with the lock held, or with no lock file to hold (-2). The lock file is unlinked before
    // its descriptor closes, so the name is gone by the time the lock is free.
    VideDossierSansErreur(folder, false, true, "*.*");
    if (fd >= 0) {
        ::unlink(lockPath.c_str());
        ::close(fd);
    }
}

// What earlier runs left: the folders of instances that no longer run, their locks, and loose
// files. The folders of running instances stay untouched.
// The folders where this program's saves wrote temporaries, one a line: each start purges there
// what killed saves left, and keeps only the folders that still hold a live writer's.
void PurgeDossiersNotes(const std::string& journal)
{
    std::ifstream in(journal);
    // A set, because the journal gains a line at each note and the same folder can appear many
    // times.
    std::set<std::string> restent;
    for (std::string dossier; std::getline(in, dossier);) {
        struct stat info {};
        if (dossier.empty() || ::lstat(dossier.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            continue; // gone, or a link put in its place: never followed
        }
        // Purge first, then look again: a temporary still present after the purge is what keeps
        // the folder in the journal.
        PurgeFichiersTemporairesEcriture(dossier, false);
        for (const auto& entry :
             fs::directory_iterator(dossier, fs::directory_options::skip_permission_denied)) {
            if (EstFichierTemporaireEcriture(entry.path().filename().string())) {
                restent.insert(dossier);
                break;
            }
        }
    }
    in.close();
    std::string texte;
    for (const auto& dossier : restent) {
        texte += dossier + "\n";
    }
    try {
        EcritFichierSur(journal, texte, 0600);
    } catch (const std::exception&) {
        // the next start reads the old list again
    }
}

void NoteDossierEcriture(const std::string& journal, const std::string& dossier)
{
    // The journal holds one folder a line, so a name with a line break would be read back as two
    // other folders.
    if (dossier.find('\n') != std::string::npos) {
        return;
    }
    const int fd = ::open(journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const std::string ligne = dossier + "\n";
    // one write of a short line: lines of two processes never mix
    [[maybe_unused]] const auto ecrits = ::write(fd, ligne.data(), ligne.size());
    ::close(fd);
}

void PurgeSharedTemp(const std::string& shared)
{
    std::error_code error;
    for (fs::directory_iterator it(shared, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string path = it->path().string();
        struct stat info {};
        // lstat looks at the entry itself, so a link is judged as a link and not as its target.
        if (::lstat(path.c_str(), &info) != 0 || name[0] == '.') {
            continue;
        }
        // The 5 here and below is the length of ".lock"; a longer name is required so that
        // something remains once the ending is cut off.
        const bool isLock = name.size() > 5 && name.ends_with(kLockExtension);
        if (S_ISDIR(info.st_mode) && IsInstanceFolderName(name)) {
            RemoveAbandonedInstance(path, path + kLockExtension);
        } else if (isLock && !fs::exists(fs::symlink_status(path.substr(0, path.size() - 5)))) {
            // A lock without its folder: its owner died before mkdir or after the folder went, or
            // is just starting. The flock test tells these apart, and CreateInstanceTemp copes
            // with losing the race.
            RemoveAbandonedInstance(path.substr(0, path.size() - 5), path);
        } else if (!S_ISDIR(info.st_mode) && !isLock) {
            ::unlink(path.c_str());
        }
    }
}

std::string RandomSuffix()
{
    std::random_device random;
    // Eight hexadecimal digits and the terminating null.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(random()));
    return text;
}

// Creates this process's temporary folder: the lock first, held for the whole run, then the
// folder, so that a folder is never seen without its lock while its owner lives.
void CreateInstanceTemp(Folders& folders, const std::string& shared)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string name = kInstancePrefix + std::to_string(::getpid()) + "-" + RandomSuffix();
        const std::string lockPath = shared + name + kLockExtension;
        // O_EXCL refuses a name already in use, and O_CLOEXEC keeps programs started from here
        // from inheriting the descriptor, which would hold the lock after this process ends.
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            continue;
        }
        // fstat describes the file we hold, stat whatever now bears its name. If a purge unlinked
        // the lock between open and flock, stat fails or the inodes differ, and another name is
        // tried.
        struct stat held {};
        struct stat named {};
        // A purge of another instance may have taken and removed the lock meanwhile.
        const bool ours = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
                          ::stat(lockPath.c_str(), &named) == 0 && held.st_ino == named.st_ino;
        if (ours && ::mkdir((shared + name).c_str(), 0700) == 0) {
            folders.temp = shared + name + "/";
            folders.instanceLock = lockPath;
            folders.instanceLockFd = fd;
            return;
        }
        ::close(fd);
    }
    folders.temp = shared; // no folder of our own: temporary names still never collide
}

// Creates "Temp" + the time stamp (+ "-n" when taken) + the ending, with `create` (0 or errno).
template <typename Create>
std::string CreateUniqueName(const std::string& ending, Create create)
{
    Folders& folders = State();
    // Serialises the threads of this process; between processes, uniqueness comes from `create`,
    // which must fail with EEXIST on an existing name.
    std::lock_guard lock(folders.temporaryNames);
    fs::create_directories(folders.temp);
    const std::string stem =
        folders.temp + "Temp" + FormatHeureLocale("yyyymmddhhnnsszzz", std::chrono::system_clock::now());
    // A first name "Temp<stamp>.tmp" that is taken is followed by "Temp<stamp>-1.tmp", then "-2".
    // Only EEXIST continues the loop, so a full disk or a missing right throws at once.
    for (int counter = 0;; ++counter) {
        std::string name = stem + (counter == 0 ? "" : "-" + std::to_string(counter)) + ending;
        const int error = create(name);
        if (error == 0) {
            return name;
        }
        if (error != EEXIST) {
            throw TVortanErreur::ExceptionGetLastError(error, "DossiersProgramme", "Temp", name);
        }
    }
}

} // namespace

std::string AvecSeparateurFinal(const std::string& dossier)
{
    // An empty path stays empty rather than becoming "/", the root.
    return dossier.empty() || dossier.back() == '/' ? dossier : dossier + "/";
}

std::string CheminAbsolu(const std::string& chemin, const std::string& base)
{
    if (chemin.empty() || chemin[0] == '/') {
        return chemin;
    }
    return AvecSeparateurFinal(base) + chemin;
}

void InitialiseDossiersProgramme()
{
    // Releases the folder and lock of an earlier call before their fields are overwritten.
    FinaliseDossiersProgramme();
    Folders& folders = State();
    folders.cheminProgramme = OwnPath();
    folders.dossierProgramme = AvecSeparateurFinal(fs::path(folders.cheminProgramme).parent_path().string());
    folders.parentUserData = ParentOfUserData();
    folders.userData = folders.parentUserData + "ArDeLaUserData/";
    folders.log = folders.userData + "Log/";
    fs::create_directories(folders.log);
    // DossierTempCommun is built from userData, so it gives a usable path only from here on.
    const std::string shared = DossierTempCommun();
    fs::create_directories(shared);
    PurgeSharedTemp(shared);
    PurgeFichiersTemporairesEcriture(folders.parentUserData);
    const std::string journal = folders.userData + "DossiersEcriture.txt";
    PurgeDossiersNotes(journal);
    // The lambda owns a copy of the journal path, so it stays valid after this function returns.
    // It is installed after the old journal has been read and rewritten.
    SetNoteDossierTemporaire(
        [journal](const std::string& dossier) { NoteDossierEcriture(journal, dossier); });
    CreateInstanceTemp(folders, shared);
}

void FinaliseDossiersProgramme()
{
    // Removes the hook first, so that no folder is noted while the paths are being cleared.
    SetNoteDossierTemporaire({});
    Folders& folders = State();
    // Must come before the clearing below: both temp and the shared folder's path, derived from
    // userData, are still needed. A second call finds -1 and skips this block.
    if (folders.instanceLockFd >= 0) {
        VideDossierSansErreur(folders.temp, false, true, "*.*");
        ::unlink(folders.instanceLock.c_str());
        ::close(folders.instanceLockFd);
        folders.instanceLockFd = -1;
        ::rmdir(DossierTempCommun().c_str()); // stays while another instance has its folder there
    }
    folders.cheminProgramme.clear();
    folders.dossierProgramme.clear();
    folders.parentUserData.clear();
    folders.userData.clear();
    folders.log.clear();
    folders.temp.clear();
    folders.instanceLock.clear();
}

const std::string& CheminProgramme()
{
    // This and the accessors below return references into the shared state, so a kept reference
    // sees later changes, including the clearing at finalisation.
    return State().cheminProgramme;
}

const std::string& DossierProgramme()
{
    return State().dossierProgramme;
}

const std::string& DossierParentUserData()
{
    return State().parentUserData;
}

const std::string& DossierUserData()
{
    return State().userData;
}

const std::string& DossierLog()
{
    return State().log;
}

void SetDossierLog(const std::string& dossier)
{
    State().log = AvecSeparateurFinal(dossier);
}

const std::string& DossierTemp()
{
    return State().temp;
}

std::string DossierTempCommun()
{
    return State().userData.empty() ? std::string() : State().userData + "Temp/";
}

std::string CreeRepertoireTemporaire()
{
    return CreateUniqueName(
        "/", [](const std::string& name) { return ::mkdir(name.c_str(), 0700) == 0 ? 0 : errno; });
}

std::string CreeFichierTemporaire()
{
    return CreateUniqueName(".tmp", [](const std::string& name) {
        // O_EXCL makes the test for a free name and the creation one step; the file is left empty
        // for the caller to reopen by name.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            return errno;
        }
        ::close(fd);
        return 0;
    });
}

} // namespace ardela::foundation
