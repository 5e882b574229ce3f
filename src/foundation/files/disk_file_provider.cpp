/*
 * Carries out file and folder operations on the local disk, confined to one root folder. Names
 * pass through DiskPath, which expands them, makes them absolute, and refuses those that leave the
 * root by ".." or by a link; the operations then use the path it returns. The current folder is
 * state held by the base class: it affects how names expand and which folder the listings read, so
 * RemoveDir changes it for the length of its work. Most system failures are raised as exceptions,
 * so the boolean results of deletes, renames and copies are true whenever they return.
 */
#include "foundation/files/disk_file_provider.h"

#include "foundation/files/file_errors.h"
#include "foundation/files/file_util.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <ostream>
#include <vector>

namespace ardela::foundation {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyBlock = std::size_t{1024} * 1024;

// The entries of one folder, in name order so that listings do not depend on the file system; a
// link to a folder counts as a file and is never walked into.
std::vector<FolderEntry> ListFolder(const fs::path& folder)
{
    std::error_code error;
    std::vector<FolderEntry> entries = ReadFolderEntries(folder.string(), error);
    if (error) {
        RaiseOSError("Lecture du dossier", folder.string(), error);
    }
    return entries;
}

// Keeps the order of the entries and returns bare names, without the folder they came from.
TStrings Names(const std::vector<FolderEntry>& entries, bool folders)
{
    TStrings names;
    for (const FolderEntry& entry : entries) {
        if (entry.folder == folders) {
            names.push_back(entry.name);
        }
    }
    return names;
}

// Depth first: an entry before the content of its folder.
void WalkTree(const fs::path& folder, const std::string& relative, bool folders, TStrings& out)
{
    // The relative prefix grows with each level. For a folder "a" holding "b.txt", the folder walk
    // gives "a/" and the file walk "a/b.txt"; the final slash marks a folder. Links to folders
    // arrive as files, so a link cycle cannot make this recurse forever.
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (!entry.folder) {
            if (!folders) {
                out.push_back(relative + entry.name);
            }
            continue;
        }
        const std::string sub = relative + entry.name + "/";
        if (folders) {
            out.push_back(sub);
        }
        WalkTree(folder / entry.name, sub, folders, out);
    }
}

void CopyBlocks(std::istream& in, std::ostream& out)
{
    std::vector<char> block(kCopyBlock);
    // The last read usually comes up short and sets the fail bit, yet its bytes still count, so
    // gcount() is written before the state is tested again. A 2.5 MiB source takes three reads.
    // Errors are not raised here but stay in the stream state.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        out.write(block.data(), in.gcount());
    }
}

// Call it only with a path from DiskPath, which has already checked the place. A parent that
// exists already is not an error.
void CreateParentFolder(const fs::path& path)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        RaiseOSError("Création du dossier", path.parent_path().string(), error);
    }
}

// "/srv/data/" becomes "/srv/data", while "/" stays as it is. With an empty last component,
// DiskPath would take the real last name for part of the parent and follow a link it was told to
// keep.
fs::path WithoutFinalDelimiter(const fs::path& path)
{
    return !path.has_filename() && path.has_relative_path() ? path.parent_path() : path;
}

} // namespace

TDiskFileProvider::TDiskFileProvider(const std::string& Root) : TFileProvider("/", "")
{
    std::error_code error;
    // The root is stored with its links resolved because DiskPath compares it with resolved paths;
    // a root reached through a link would otherwise match none of them. It must exist already.
    root_ = fs::canonical(Root, error);
    if (error || !fs::is_directory(root_)) {
        throw EQDFileProvider("Le dossier racine \"" + Root + "\" n'existe pas");
    }
}

std::string TDiskFileProvider::Root() const
{
    // The final delimiter lets SetCurrentDir append a relative name directly.
    return IncludeTrailingPathDelimiter(root_.string());
}

bool TDiskFileProvider::Inside(const fs::path& path) const
{
    // Compares whole components, not characters: with root "/srv/data", "/srv/data/a" is inside
    // and "/srv/database" is not, though it begins with the same text. The root itself counts as
    // inside.
    return std::mismatch(root_.begin(), root_.end(), path.begin(), path.end()).first == root_.end();
}

void TDiskFileProvider::RaiseOutsideRoot(const std::string& name) const
{
    throw EQDFileProvider("Le chemin \"" + name + "\" sort du dossier \"" + Root() + "\"");
}

// Normalised first, so that ".." cannot climb above the root; then resolved on the disk, so
// that a symbolic link inside the root cannot lead outside it.
fs::path TDiskFileProvider::DiskPath(const std::string& name, LastLink last)
{
    fs::path path(ExpandFileName(name));
    if (path.is_relative()) {
        path = root_ / path;
    }
    // With root "/srv/data", "a/../b.txt" under the root becomes "/srv/data/b.txt", while "../x"
    // becomes "/srv/x" and is refused before the disk is consulted.
    path = WithoutFinalDelimiter(path.lexically_normal());
    if (!Inside(path)) {
        RaiseOutsideRoot(name);
    }
    std::error_code error;
    // Follow resolves the whole path, for operations on what a link points to. Keep resolves only
    // the parent, so that deleting or renaming acts on the link itself, even if its target lies
    // elsewhere. The weak form accepts missing components, which paths about to be created need.
    const fs::path resolved = last == LastLink::Follow || path == root_
                                  ? fs::weakly_canonical(path, error)
                                  : fs::weakly_canonical(path.parent_path(), error) / path.filename();
    if (error) {
        RaiseOSError("Lecture du chemin", path.string(), error);
    }
    if (!Inside(resolved)) {
        RaiseOutsideRoot(name);
    }
    // The result is the normalised path with its links still in place, not the resolved one.
    return path;
}

fs::path TDiskFileProvider::CurrentDiskDir()
{
    return DiskPath("", LastLink::Follow);
}

void TDiskFileProvider::SetCurrentDir(const std::string& Value)
{
    // The check in CurrentDiskDir reads the base's current folder, so the new value must be set
    // first and put back if it is refused. A folder that does not exist is not refused here.
    const std::string previous = CurrentDir();
    // Kept absolute, so that expanding an expanded name changes nothing.
    TFileProvider::SetCurrentDir(Value.empty() || isAbsolutePath(Value) ? Value : Root() + Value);
    try {
        CurrentDiskDir();
    } catch (const EQDFileProvider&) {
        TFileProvider::SetCurrentDir(previous);
        throw;
    }
}

bool TDiskFileProvider::isAbsolutePath(const std::string& path)
{
    // An absolute name is a real disk path, not one counted from the root: with root "/srv/data",
    // "/a" is outside.
    return !path.empty() && path.front() == '/';
}

TStrings TDiskFileProvider::GetDrives()
{
    return {Root()};
}

TStrings TDiskFileProvider::GetDirectory(bool, const std::string&)
{
    // Both parameters are ignored. With no current folder set, the root is listed as the only
    // drive, as GetFiles does too.
    return CurrentDir().empty() ? GetDrives() : Names(ListFolder(CurrentDiskDir()), true);
}

TStrings TDiskFileProvider::GetFiles(bool, const std::string&)
{
    return CurrentDir().empty() ? GetDrives() : Names(ListFolder(CurrentDiskDir()), false);
}

TStrings TDiskFileProvider::GetDirectoryTree()
{
    TStrings tree;
    WalkTree(CurrentDiskDir(), "", true, tree);
    return tree;
}

TStrings TDiskFileProvider::GetFileTree()
{
    TStrings tree;
    WalkTree(CurrentDiskDir(), "", false, tree);
    return tree;
}

bool TDiskFileProvider::FileToStream(const std::string& Filename, std::ostream& Stream)
{
    const fs::path path = DiskPath(Filename, LastLink::Follow);
    std::ifstream in(path, std::ios::binary);
    // On Linux a folder can be opened for reading and fails only at the first read, hence the
    // separate test.
    if (!in || fs::is_directory(path)) {
        RaiseOpenError(path.string(), fs::is_directory(path) ? std::make_error_code(std::errc::is_a_directory)
                                                             : LastSystemError());
    }
    CopyBlocks(in, Stream);
    return true;
}

void TDiskFileProvider::FileFromStream(const std::string& Filename, std::istream& Stream)
{
    const fs::path path = DiskPath(Filename, LastLink::Follow);
    CreateParentFolder(path);
    // A stream already read to its end keeps its fail bit, and seekg would then do nothing. The
    // content is taken from the start, wherever the caller had left it.
    Stream.clear();
    Stream.seekg(0);
    SaveDiskFile(path.string(), [&](std::ostream& out) {
        CopyBlocks(Stream, out);
        // Reaching the end also leaves the stream failed, so only bad() tells a read error from a
        // normal finish.
        if (Stream.bad()) { // a source that failed midway must not replace the file
            RaiseOSError("Lecture du flux pour", path.string(), std::make_error_code(std::errc::io_error));
        }
    });
}

void TDiskFileProvider::CreateFile(const std::string& Filename)
{
    const fs::path path = DiskPath(Filename, LastLink::Follow);
    CreateParentFolder(path);
    SaveDiskFile(path.string(), [](std::ostream&) {});
}

bool TDiskFileProvider::CreateDir(const std::string& Path)
{
    const fs::path path = DiskPath(Path, LastLink::Follow);
    std::error_code error;
    fs::create_directories(path, error);
    // The answer is whether a folder is there afterwards: true if it existed already, false if
    // creation failed. Only DiskPath raises here.
    return fs::is_directory(path, error);
}

bool TDiskFileProvider::DeleteFile(const std::string& Filename)
{
    const fs::path path = DiskPath(Filename, LastLink::Keep);
    std::error_code error;
    // fs::remove would also delete an empty folder, so folders are ruled out first. symlink_status
    // does not follow links, so a link to a folder is deleted as a file.
    if (fs::is_directory(fs::symlink_status(path))) {
        error = std::make_error_code(std::errc::is_a_directory);
    } else if (!fs::remove(path, error) && !error) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (error) {
        RaiseOSError("Suppression du fichier", path.string(), error);
    }
    return true;
}

bool TDiskFileProvider::RemoveDir(const std::string& Dirname, bool deltree)
{
    // Resolved before the current folder changes, since a relative name would expand differently
    // afterwards.
    const fs::path path = DiskPath(Dirname, LastLink::Keep);
    if (deltree) {
        // The listings return bare names, which DeleteFile and the recursive call expand against
        // this folder. The scope closes before the folder itself is removed.
        CurrentDirScope scope(*this, path.string());
        for (const std::string& file : GetFiles(false, "0")) {
            DeleteFile(file);
        }
        for (const std::string& folder : GetDirectory(false, "0")) {
            RemoveDir(folder, true);
        }
    }
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path))) {
        error = std::make_error_code(std::errc::not_a_directory);
    } else {
        // Removes only an empty folder, so without deltree a folder with content raises an error.
        fs::remove(path, error);
    }
    if (error) {
        RaiseOSError("Suppression du dossier", path.string(), error);
    }
    return true;
}

bool TDiskFileProvider::RenameFile(const std::string& OldName, const std::string& NewName)
{
    const fs::path from = DiskPath(OldName, LastLink::Keep);
    const fs::path to = DiskPath(NewName, LastLink::Keep);
    // Linux would silently replace an existing entry; a rename never destroys another file.
    std::error_code error;
    // symlink_status also sees a link whose target is missing, which a plain exists test would
    // report as free. Renaming an entry to its own name is refused as well.
    if (fs::exists(fs::symlink_status(to))) {
        error = std::make_error_code(std::errc::file_exists);
    } else {
        fs::rename(from, to, error);
    }
    if (error) {
        RaiseOSError("Renommage de", from.string(), error);
    }
    return true;
}

bool TDiskFileProvider::RenameFolder(const std::string& OldName, const std::string& NewName)
{
    // A rename treats files and folders alike, and OldName is not checked to be a folder.
    return RenameFile(OldName, NewName);
}

bool TDiskFileProvider::CopyFile(const std::string& SourceFile, const std::string& DestFile)
{
    const fs::path from = DiskPath(SourceFile, LastLink::Follow);
    const fs::path to = DiskPath(DestFile, LastLink::Follow);
    CreateParentFolder(to);
    std::ifstream in(from, std::ios::binary);
    std::error_code error;
    // Read from the source so that the copy gets the same mode, including the set-ID and sticky
    // bits kept by the 07777 mask.
    const fs::perms mode = fs::status(from, error).permissions();
    if (!in || error || fs::is_directory(from)) {
        RaiseOSError("Copie de", from.string(), error ? error : LastSystemError());
    }
    // The copy appears whole or not at all, and never in place of another file.
    error = WriteFileBeside(
        to.string(),
        [&](std::ostream& out) {
            CopyBlocks(in, out);
            if (in.bad()) {
                RaiseOSError("Lecture de", from.string(), std::make_error_code(std::errc::io_error));
            }
        },
        static_cast<mode_t>(mode) & 07777, ExistingFile::Refuse);
    // An existing destination arrives here as an error code, because of ExistingFile::Refuse.
    if (error) {
        RaiseOSError("Copie de", from.string(), error);
    }
    return true;
}

bool TDiskFileProvider::FileExists(const std::string& FileName)
{
    std::error_code error;
    const fs::file_status status = fs::status(DiskPath(FileName, LastLink::Follow), error);
    // Anything present that is not a folder counts as a file; links are followed, so one with a
    // missing target does not exist. A name outside the root raises instead of giving false.
    return fs::exists(status) && !fs::is_directory(status);
}

bool TDiskFileProvider::DirectoryExists(const std::string& Directory)
{
    std::error_code error;
    // A link to a folder within the root counts as a folder here, although the listings show it
    // among the files.
    return fs::is_directory(DiskPath(Directory, LastLink::Follow), error);
}

} // namespace ardela::foundation
