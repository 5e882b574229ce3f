#pragma once

#include "foundation/errors/error.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace ardela::foundation {

// Failures of a file provider (a path leaving its root, a name that is not a file, ...).
class EQDFileProvider : public Error {
public:
    using Error::Error;
};

using TStrings = std::vector<std::string>;

// An abstract file system: drives, folders and files addressed by path texts. Everything
// that can be written in terms of the storage operations lives here, so that a provider over
// a base table only supplies storage. Paths are UTF-8; positions are 0-based.
class TFileProvider {
public:
    virtual ~TFileProvider() = default;
    TFileProvider(const TFileProvider&) = delete;
    TFileProvider& operator=(const TFileProvider&) = delete;

    const std::string& PathDelim() const { return FPathDelim; }
    const std::string& DriveDelim() const { return FDriveDelim; }
    const std::string& CurrentDir() const { return FCurrentDir; }
    // A non-empty folder always ends with the path delimiter.
    virtual void SetCurrentDir(const std::string& Value);

    // Storage, supplied by each provider.
    virtual TStrings GetDrives() = 0;
    virtual TStrings GetDirectory(bool UniquementValide, const std::string& TypeBase) = 0;
    virtual TStrings GetFiles(bool UniquementValide, const std::string& TypeBase) = 0;
    virtual TStrings GetDirectoryTree() = 0;
    virtual TStrings GetFileTree() = 0;
    virtual bool FileToStream(const std::string& Filename, std::ostream& Stream) = 0;
    virtual void FileFromStream(const std::string& Filename, std::istream& Stream) = 0;
    virtual void CreateFile(const std::string& Filename) = 0;
    virtual bool CreateDir(const std::string& Path) = 0;
    virtual bool DeleteFile(const std::string& Filename) = 0;
    virtual bool RemoveDir(const std::string& Dirname, bool deltree) = 0;
    virtual bool RenameFile(const std::string& OldName, const std::string& NewName) = 0;
    virtual bool CopyFile(const std::string& SourceFile, const std::string& DestFile) = 0;
    virtual bool RenameFolder(const std::string& OldName, const std::string& NewName) = 0;
    virtual bool FileExists(const std::string& FileName) = 0;
    virtual bool DirectoryExists(const std::string& Directory) = 0;

    // Conversions, all through FileToStream / FileFromStream. DestFilename and SourceFilename
    // are paths of the local disk, outside any provider.
    virtual std::string FileToDiskFile(const std::string& Filename, const std::string& DestFilename);
    virtual void FileFromDiskFile(const std::string& Filename, const std::string& SourceFilename);
    // The file's bytes, as they are stored.
    std::string FileToBytes(const std::string& Filename);
    // Text files: read by their byte-order mark, else as ANSI (Windows-1252); written as ANSI,
    // each line followed by CR LF.
    virtual TStrings FileToStrings(const std::string& Filename);
    virtual std::string FileToString(const std::string& Filename);
    virtual void FileFromStrings(const std::string& Filename, const TStrings& Strings);
    virtual void FileFromString(const std::string& Filename, const std::string& AString);

    // Between providers.
    virtual void CopyFileToProvider(const std::string& SourceFile, const std::string& Destfile,
                                    TFileProvider& DestProvider);
    virtual void MoveFileToProvider(const std::string& SourceFile, const std::string& Destfile,
                                    TFileProvider& DestProvider);
    virtual void CopyFolderToProvider(const std::string& SourceDir, const std::string& DestDir,
                                      TFileProvider& DestProvider);
    virtual void MoveFolderToProvider(const std::string& SourceDir, const std::string& DestDir,
                                      TFileProvider& DestProvider);
    void CopyToProvider(const std::string& Source, const std::string& Dest, TFileProvider& DestProvider);
    void MoveToProvider(const std::string& Source, const std::string& Dest, TFileProvider& DestProvider);

    // Paths.
    virtual bool isAbsolutePath(const std::string& path);
    virtual std::string RemoveCurrentDir(const std::string& path) const;
    virtual std::string ExpandFileName(const std::string& FileName);
    virtual std::string ExpandDirectory(const std::string& Directory);
    virtual std::string ExtractFileName(const std::string& FileName) const;
    virtual std::string ExtractFilePath(const std::string& FileName) const;
    virtual std::string ExcludeTrailingPathDelimiter(const std::string& S) const;
    virtual std::string IncludeTrailingPathDelimiter(const std::string& S) const;
    virtual bool DirectoryIsEmpty(const std::string& Directory);
    virtual bool isFilePath(const std::string& FileName) const;
    std::string GetParent(const std::string& Path) const;
    bool IsPathDelimiter(const std::string& S, std::size_t Index) const;
    // Position of the first path delimiter, std::string::npos when there is none.
    std::size_t FirstPathDelimiter(const std::string& S) const;

    // Names the system would refuse.
    virtual std::string ValideFileName(const std::string& FileName);
    virtual bool isValideFileName(const std::string& FileName) const;
    virtual std::string CorrigeSystemFileName(const std::string& FileName) const;
    virtual std::string CorrigeSystemPath(const std::string& FileName) const;
    static bool CharIsInvalidPathCharacter(char C);

    // Creates a disk folder with its missing parents.
    static void FolderToDiskFile(const std::string& FolderName);

protected:
    TFileProvider(std::string pathDelim, std::string driveDelim);

    // Sets CurrentDir (expanded) for the length of one walk, and puts it back on every path.
    class CurrentDirScope {
    public:
        CurrentDirScope(TFileProvider& provider, const std::string& directory);
        ~CurrentDirScope() { provider_.FCurrentDir = saved_; }
        CurrentDirScope(const CurrentDirScope&) = delete;
        CurrentDirScope& operator=(const CurrentDirScope&) = delete;

    private:
        TFileProvider& provider_;
        std::string saved_;
    };

private:
    std::size_t LastDelimiter(const std::string& S) const;

    std::string FPathDelim;
    std::string FDriveDelim;
    std::string FCurrentDir;
};

} // namespace ardela::foundation
