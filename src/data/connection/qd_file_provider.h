#pragma once

#include "data/files/db_file_provider.h"
#include "data/files/record_fichier_texte.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {

class TQDConnection;

// The rows of a file table shown as a tree: a file is one row named by its full path
// ("/folder/file"); a folder exists while a row's name begins with its path, and an empty
// folder is kept as one row named by its path with a final "/". Names are compared without
// regard to ASCII case; "%", "_" and "*" in them are plain characters. Every operation goes to
// the base at once through the connection's ORM client.
class TQDFileProvider : public TDBFileProvider {
public:
    TQDFileProvider(TQDConnection& AConnection, const std::string& ATableName);

    // The file table class of the rows: that of TableName in the model, else TSQLFichierTexte.
    virtual const ClassDescriptor& SQLRecord() const { return *sqlRecord_; }
    TSQLRest& RestClient() const;

    // A table that is not a file table of the model is refused.
    void SetTableName(const std::string& Value) override;
    // "\" becomes "/", "." and empty parts go, ".." climbs one folder but never above the root.
    std::string ValideFileName(const std::string& FileName) override;
    void SetCurrentDir(const std::string& Value) override;

    foundation::TStrings GetDrives() override { return {}; }
    foundation::TStrings GetDirectory(bool UniquementValide, const std::string& TypeBase) override;
    foundation::TStrings GetFiles(bool UniquementValide, const std::string& TypeBase) override;
    foundation::TStrings GetDirectoryTree() override;
    foundation::TStrings GetFileTree() override;
    bool FileToStream(const std::string& Filename, std::ostream& Stream) override;
    // Writes nothing when the stored content is the same.
    void FileFromStream(const std::string& Filename, std::istream& Stream) override;
    void CreateFile(const std::string& Filename) override;
    bool CreateDir(const std::string& Path) override;
    // Deleting the last file of a folder keeps the folder.
    bool DeleteFile(const std::string& Filename) override;
    bool RemoveDir(const std::string& Dirname, bool deltree) override;
    bool RenameFile(const std::string& OldName, const std::string& NewName) override;
    bool CopyFile(const std::string& SourceFile, const std::string& DestFile) override;
    // Only the leading folder path of each name changes.
    bool RenameFolder(const std::string& OldName, const std::string& NewName) override;
    bool FileExists(const std::string& FileName) override;
    bool DirectoryExists(const std::string& Directory) override;

protected:
    // The row of that exact path (ASCII case ignored), ID 0 when there is none; with content
    // the blob comes along.
    std::unique_ptr<TSQLFichierTexte> SelectFichier(const std::string& Path, bool WithContent);
    // The rows whose path begins with Prefix, without content, sorted by path.
    std::vector<std::unique_ptr<TSQLRecord>> SelectFichiers(const std::string& Prefix);

private:
    // Stores the content under the expanded name; none is an empty file.
    void Store(const std::string& Filename, const std::optional<std::string>& content);
    // The names under CurrentDir, each once and never empty, in path order.
    foundation::TStrings List(const std::function<std::string(const std::string&)>& nameOf);
    // The source row renamed to the destination, none when the source is missing or the
    // destination exists.
    std::unique_ptr<TSQLFichierTexte> RowToPlace(const std::string& SourceFile, const std::string& DestFile,
                                                 bool WithContent);
    // Every path below CurrentDir, folder marker rows included, relative to it.
    foundation::TStrings GetFileTreeWithMarkers();

    TQDConnection& connection_;
    const ClassDescriptor* sqlRecord_;
};

} // namespace ardela::data
