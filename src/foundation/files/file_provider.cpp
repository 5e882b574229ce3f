/*
 * Builds the path, text and transfer services of a provider on top of the storage operations that
 * a derived class supplies. Relative names are read against FCurrentDir, which folder walks change
 * and then put back, and a trailing path delimiter is what tells a folder from a file. Content
 * flows through FileToStream and FileFromStream: text conversions wrap them in string streams,
 * while transfers between providers hold one whole file in memory at a time. Code that lists or
 * reads a folder therefore has to make it current first and restore the caller's folder before
 * doing anything else.
 */
#include "foundation/files/file_provider.h"

#include "foundation/core/scope_guard.h"
#include "foundation/files/file_errors.h"
#include "foundation/text/string_lines.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"
#include "foundation/text/text_extract.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace ardela::foundation {

namespace fs = std::filesystem;

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return prefix.size() <= text.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

// The old folder is saved in the initialiser list, before the body moves the provider. The
// destructor puts the field back directly instead of calling the virtual SetCurrentDir, so an
// override that refuses folders has no say in the restore.
TFileProvider::CurrentDirScope::CurrentDirScope(TFileProvider& provider, const std::string& directory)
    : provider_(provider), saved_(provider.CurrentDir())
{
    provider_.SetCurrentDir(provider_.ExpandDirectory(directory));
}

TFileProvider::TFileProvider(std::string pathDelim, std::string driveDelim)
    : FPathDelim(std::move(pathDelim)), FDriveDelim(std::move(driveDelim))
{}

void TFileProvider::SetCurrentDir(const std::string& Value)
{
    // An empty value stays empty: adding the delimiter would turn "no folder" into "/", which is a
    // root.
    FCurrentDir = Value.empty() ? Value : IncludeTrailingPathDelimiter(Value);
}

// ---- paths -------------------------------------------------------------------------------

bool TFileProvider::IsPathDelimiter(const std::string& S, std::size_t Index) const
{
    // The bound is tested first because compare throws when Index lies beyond the end of S.
    return Index < S.size() && S.compare(Index, FPathDelim.size(), FPathDelim) == 0;
}

std::size_t TFileProvider::FirstPathDelimiter(const std::string& S) const
{
    return S.find(FPathDelim);
}

// The later of the two delimiters wins: with "\" and ":", "C:\a\b.txt" gives 4 and "C:b.txt" gives
// 1.
std::size_t TFileProvider::LastDelimiter(const std::string& S) const
{
    std::size_t last = S.rfind(FPathDelim);
    // rfind of an empty text returns the size of S, which would pass for a delimiter at the very
    // end.
    if (!FDriveDelim.empty()) {
        const std::size_t drive = S.rfind(FDriveDelim);
        if (drive != std::string::npos && (last == std::string::npos || drive > last)) {
            last = drive;
        }
    }
    return last;
}

std::string TFileProvider::IncludeTrailingPathDelimiter(const std::string& S) const
{
    return isFilePath(S) ? S + FPathDelim : S;
}

std::string TFileProvider::ExcludeTrailingPathDelimiter(const std::string& S) const
{
    return isFilePath(S) ? S : S.substr(0, S.size() - FPathDelim.size());
}

// Purely textual, the store is not asked: "docs" counts as a file and "docs/" as a folder. The
// empty name counts as a file.
bool TFileProvider::isFilePath(const std::string& FileName) const
{
    return FileName.size() < FPathDelim.size() ||
           FileName.compare(FileName.size() - FPathDelim.size(), FPathDelim.size(), FPathDelim) != 0;
}

std::string TFileProvider::ExtractFileName(const std::string& FileName) const
{
    const std::size_t last = LastDelimiter(FileName);
    return last == std::string::npos ? FileName : FileName.substr(last + 1);
}

std::string TFileProvider::ExtractFilePath(const std::string& FileName) const
{
    const std::size_t last = LastDelimiter(FileName);
    // The delimiter stays on the folder part, so "a/b.txt" gives "a/" and joining it with
    // ExtractFileName gives the name back.
    return last == std::string::npos ? std::string() : FileName.substr(0, last + 1);
}

std::string TFileProvider::GetParent(const std::string& Path) const
{
    // The final delimiter goes first, otherwise a folder would be its own parent: "a/b/" becomes
    // "a/b", then "a/". An empty Path asks for the parent of the current folder.
    return ExtractFilePath(ExcludeTrailingPathDelimiter(Path.empty() ? FCurrentDir : Path));
}

// A path is absolute here when it begins with one of the provider's drives, compared without case;
// a provider that lists no drives treats every name as relative.
bool TFileProvider::isAbsolutePath(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    const TStrings drives = GetDrives();
    return std::any_of(drives.begin(), drives.end(),
                       [&](const std::string& drive) { return StartsWithNoCase(path, drive); });
}

std::string TFileProvider::ExpandFileName(const std::string& FileName)
{
    // Plain joining is enough because FCurrentDir is either empty or ends with the delimiter.
    return ValideFileName(isAbsolutePath(FileName) ? FileName : FCurrentDir + FileName);
}

std::string TFileProvider::ExpandDirectory(const std::string& Directory)
{
    return IncludeTrailingPathDelimiter(ExpandFileName(Directory));
}

std::string TFileProvider::RemoveCurrentDir(const std::string& path) const
{
    // The prefix is cut by length and not compared, so path has to lie under the current folder:
    // with "a/b/" current, "a/b/c.txt" gives "c.txt".
    return path.size() <= FCurrentDir.size() ? std::string() : path.substr(FCurrentDir.size());
}

bool TFileProvider::DirectoryIsEmpty(const std::string& Directory)
{
    // The listings take no folder argument, hence the scope around both calls. Subfolders are
    // asked for only when there is no file.
    CurrentDirScope scope(*this, Directory);
    return GetFiles(false, "0").empty() && GetDirectory(false, "0").empty();
}

// ---- names -------------------------------------------------------------------------------

// The set is wider than what Linux refuses ('/' and NUL): names also travel to Windows
// shares, archives and removable media, where these characters break.
bool TFileProvider::CharIsInvalidPathCharacter(char C)
{
    static constexpr std::string_view invalid("\"'*+,/:;<=>?[]|", 15);
    return C == '\0' || invalid.find(C) != std::string_view::npos;
}

std::string TFileProvider::ValideFileName(const std::string& FileName)
{
    // The base keeps names as they are; an override changes what ExpandFileName and
    // ExpandDirectory return.
    return FileName;
}

bool TFileProvider::isValideFileName(const std::string& FileName) const
{
    // Meant for a single name, since "/" and ":" are themselves refused. An empty name passes.
    return std::none_of(FileName.begin(), FileName.end(), CharIsInvalidPathCharacter);
}

std::string TFileProvider::CorrigeSystemFileName(const std::string& FileName) const
{
    std::string name = FileName;
    std::replace_if(name.begin(), name.end(), CharIsInvalidPathCharacter, '_');
    // Blanks at either end become "_" one for one, so the length is kept: " a b " gives "_a b_".
    for (auto it = name.begin(); it != name.end() && IsBlankOrTab(*it); ++it) {
        *it = '_';
    }
    for (auto it = name.rbegin(); it != name.rend() && IsBlankOrTab(*it); ++it) {
        *it = '_';
    }
    return name;
}

std::string TFileProvider::CorrigeSystemPath(const std::string& FileName) const
{
    if (FileName.empty() || FileName == FPathDelim) {
        return FileName;
    }
    const std::string withoutDelimiter = ExcludeTrailingPathDelimiter(FileName);
    const std::string folder = ExtractFilePath(withoutDelimiter);
    // A drive alone ("C:") is its own folder part: the repair stops where the path stops
    // getting shorter.
    if (folder.size() >= FileName.size()) {
        return FileName;
    }
    // Folders are repaired by recursion and the last name on its own, so the delimiters between
    // them survive: with "/", "/x/c?.txt" becomes "/x/" followed by "c_.txt".
    std::string repaired =
        CorrigeSystemPath(folder) + CorrigeSystemFileName(ExtractFileName(withoutDelimiter));
    return isFilePath(FileName) ? repaired : IncludeTrailingPathDelimiter(repaired);
}

// ---- conversions -------------------------------------------------------------------------

std::string TFileProvider::FileToBytes(const std::string& Filename)
{
    std::ostringstream bytes(std::ios::binary);
    FileToStream(Filename, bytes);
    return std::move(bytes).str();
}

TStrings TFileProvider::FileToStrings(const std::string& Filename)
{
    // The encoding is judged on the raw bytes, which is why this starts from FileToBytes and not
    // from FileToString.
    return TextToLines(DecodeTextFileBytes(FileToBytes(Filename)));
}

std::string TFileProvider::FileToString(const std::string& Filename)
{
    // Converts from Windows-1252 whatever the first bytes are; a byte-order mark is not looked at
    // here.
    return Windows1252ToUtf8(FileToBytes(Filename));
}

void TFileProvider::FileFromStrings(const std::string& Filename, const TStrings& Strings)
{
    FileFromString(Filename, LinesToText(Strings));
}

void TFileProvider::FileFromString(const std::string& Filename, const std::string& AString)
{
    std::istringstream bytes(Utf8ToWindows1252(AString), std::ios::binary);
    FileFromStream(Filename, bytes);
}

void TFileProvider::FolderToDiskFile(const std::string& FolderName)
{
    std::error_code error;
    fs::create_directories(FolderName, error);
    // create_directories also returns false for a folder that already exists, so the error code is
    // what tells a failure.
    if (error) {
        RaiseOSError("Création du dossier", FolderName, error);
    }
}

// Returns the path really written, which callers should use from then on: it differs from
// DestFilename when a character was repaired or the folder was replaced by its ".dir" sibling.
std::string TFileProvider::FileToDiskFile(const std::string& Filename, const std::string& DestFilename)
{
    if (!isFilePath(Filename)) {
        throw EQDFileProvider(Filename + " n'est pas un nom de fichier correct");
    }
    fs::path dest(CorrigeSystemPath(DestFilename));
    fs::path folder = dest.parent_path();
    // With a file at "/t/a", a request for "/t/a/b.txt" ends up in "/t/a.dir/b.txt".
    if (!folder.empty() && fs::exists(folder) && !fs::is_directory(folder)) {
        // A file already holds the folder's name: the file goes into a sibling folder.
        folder += ".dir";
        dest = folder / dest.filename();
    }
    if (!folder.empty()) {
        FolderToDiskFile(folder.string());
    }
    // The content goes to a temporary first, so an exception from FileToStream leaves an earlier
    // file at dest as it was.
    SaveDiskFile(dest.string(), [&](std::ostream& out) { FileToStream(Filename, out); });
    return dest.string();
}

void TFileProvider::FileFromDiskFile(const std::string& Filename, const std::string& SourceFilename)
{
    std::ifstream in(SourceFilename, std::ios::binary);
    if (!in) {
        // The error is fetched right after the failed open, while errno still belongs to it.
        RaiseOpenError(SourceFilename, LastSystemError());
    }
    FileFromStream(Filename, in);
}

// ---- between providers -------------------------------------------------------------------

void TFileProvider::CopyFileToProvider(const std::string& SourceFile, const std::string& Destfile,
                                       TFileProvider& DestProvider)
{
    std::stringstream content(std::ios::in | std::ios::out | std::ios::binary);
    // The source is read to its end before the destination is touched, so both may belong to the
    // same store.
    FileToStream(SourceFile, content);
    content.seekg(0);
    DestProvider.FileFromStream(Destfile, content);
}

void TFileProvider::MoveFileToProvider(const std::string& SourceFile, const std::string& Destfile,
                                       TFileProvider& DestProvider)
{
    // The delete comes last: an exception from the copy leaves the source in place.
    CopyFileToProvider(SourceFile, Destfile, DestProvider);
    DeleteFile(SourceFile);
}

// The whole tree is copied from one listing of the source: files by their relative paths,
// and every folder created so that empty folders come along too. The source is listed and read
// as the current folder, but written to with the caller's current folder back: the destination
// may be this very store, whose names are read against its current folder.
void TFileProvider::CopyFolderToProvider(const std::string& SourceDir, const std::string& DestDir,
                                         TFileProvider& DestProvider)
{
    const std::string source = ExpandDirectory(SourceDir);
    const std::string avant = CurrentDir();
    // Runs one step with the source as current folder. The guard restores the caller's folder even
    // when the step throws.
    const auto depuisSource = [&](const auto& travail) {
        SetCurrentDir(source);
        const ScopeGuard retour([&] { SetCurrentDir(avant); });
        travail();
    };
    TStrings folders;
    TStrings files;
    // Both lists are complete before the first write, so a copy into the same store does not pick
    // up its own output.
    depuisSource([&] {
        folders = GetDirectoryTree();
        files = GetFileTree();
    });
    const std::string dest = DestProvider.IncludeTrailingPathDelimiter(DestDir);
    // Delimiters are translated for the destination: "a\b.txt" copied under "out/" from a "\"
    // store becomes "out/a/b.txt".
    const auto destPath = [&](const std::string& relative) {
        return dest + ReplaceAll(relative, FPathDelim, DestProvider.PathDelim());
    };
    // the folder itself, which an empty source would otherwise not give
    DestProvider.CreateDir(dest);
    for (const std::string& folder : folders) {
        DestProvider.CreateDir(destPath(folder));
    }
    for (const std::string& file : files) {
        std::stringstream content(std::ios::in | std::ios::out | std::ios::binary);
        // The relative name is expanded inside the step, while the source is current; expanded
        // outside, it would be joined to the caller's folder.
        depuisSource([&] { FileToStream(ExpandFileName(file), content); });
        content.seekg(0);
        DestProvider.FileFromStream(destPath(file), content);
    }
}

void TFileProvider::MoveFolderToProvider(const std::string& SourceDir, const std::string& DestDir,
                                         TFileProvider& DestProvider)
{
    // the copy expands the name itself: an expanded one would be expanded twice in a store whose
    // names are not absolute
    const std::string source = ExpandDirectory(SourceDir);
    CopyFolderToProvider(SourceDir, DestDir, DestProvider);
    RemoveDir(source, true);
}

void TFileProvider::CopyToProvider(const std::string& Source, const std::string& Dest,
                                   TFileProvider& DestProvider)
{
    // The final delimiter alone decides, so a folder passed without it is handled as a file.
    if (isFilePath(Source)) {
        CopyFileToProvider(Source, Dest, DestProvider);
    } else {
        CopyFolderToProvider(Source, Dest, DestProvider);
    }
}

void TFileProvider::MoveToProvider(const std::string& Source, const std::string& Dest,
                                   TFileProvider& DestProvider)
{
    if (isFilePath(Source)) {
        MoveFileToProvider(Source, Dest, DestProvider);
    } else {
        MoveFolderToProvider(Source, Dest, DestProvider);
    }
}

} // namespace ardela::foundation
