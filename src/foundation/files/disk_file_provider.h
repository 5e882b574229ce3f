#pragma once

#include "foundation/files/file_provider.h"

#include <filesystem>

namespace ardela::foundation {

// The provider over the local disk, confined to one root folder: every path is normalised
// and a path that leaves the root (through "..", an absolute path elsewhere or a symbolic
// link pointing outside) raises EQDFileProvider. Its only drive is the root.
class TDiskFileProvider : public TFileProvider {
public:
    // Root must be an existing folder.
    explicit TDiskFileProvider(const std::string& Root);

    // The root, resolved, with a final delimiter.
    std::string Root() const;

    // A relative folder is taken from the root; one outside the root is refused at once.
    void SetCurrentDir(const std::string& Value) override;
    TStrings GetDrives() override;
    TStrings GetDirectory(bool UniquementValide, const std::string& TypeBase) override;
    TStrings GetFiles(bool UniquementValide, const std::string& TypeBase) override;
    TStrings GetDirectoryTree() override;
    TStrings GetFileTree() override;
    bool FileToStream(const std::string& Filename, std::ostream& Stream) override;
    void FileFromStream(const std::string& Filename, std::istream& Stream) override;
    void CreateFile(const std::string& Filename) override;
    bool CreateDir(const std::string& Path) override;
    bool DeleteFile(const std::string& Filename) override;
    bool RemoveDir(const std::string& Dirname, bool deltree) override;
    bool RenameFile(const std::string& OldName, const std::string& NewName) override;
    bool CopyFile(const std::string& SourceFile, const std::string& DestFile) override;
    bool RenameFolder(const std::string& OldName, const std::string& NewName) override;
    bool FileExists(const std::string& FileName) override;
    bool DirectoryExists(const std::string& Directory) override;
    // A Linux path is absolute when it begins with "/", wherever it points.
    bool isAbsolutePath(const std::string& path) override;

private:
    // How the last name of a path is resolved: operations that read or write a file follow a
    // final symbolic link; those on the entry itself (delete, rename) work on the link.
    enum class LastLink { Follow, Keep };

    std::filesystem::path DiskPath(const std::string& name, LastLink last);
    std::filesystem::path CurrentDiskDir();
    bool Inside(const std::filesystem::path& path) const;
    [[noreturn]] void RaiseOutsideRoot(const std::string& name) const;

    std::filesystem::path root_;
};

} // namespace ardela::foundation
