#pragma once

#include "foundation/files/file_provider.h"
#include "session/reference/records_reference.h"

#include <string>
#include <vector>

namespace ardela::data {
class TQDConnection;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {

// The report templates of the reference base seen as a file system: one row of `Etats` per
// report or folder, named by its full name from the top ("\" between parts, a folder ending
// with "\"). The rows are read once, without their files, when the connection is given; a
// report's bytes are fetched when it is read. The store is the maker's: it refuses every write
// unless it was opened for the support staff's developer mode, and even then, on a server, only
// the server's operators write it, so every write first logs the session's login in as one (the
// server refuses anybody else). The rows are read again after each write.
class TDiskServeurEtatProvider : public foundation::TFileProvider {
public:
    TDiskServeurEtatProvider();

    // Reads the rows of the reference base behind that connection (kept, not owned).
    void SetConnection(data::TQDConnection& Connection);
    data::TQDConnection* Connection() const { return FConnection; }
    // Whether the user holds at least one accounting right.
    bool IsUtilisateurComptable() const { return fIsUtilisateurComptable; }
    void SetIsUtilisateurComptable(bool value) { fIsUtilisateurComptable = value; }
    // Reads the rows again, to see what others changed since.
    void ResetMemoryTable();
    // Whether the writes are tried at all (the developer mode of the reports screen); false at
    // first, when every write raises EQDFileProvider.
    bool Ecriture() const { return fEcriture; }
    void SetEcriture(bool value) { fEcriture = value; }

    // The row named FileName, letter case ignored; 0 when none.
    data::TID GetID(const std::string& FileName) const;
    data::TID GetIDPere(const std::string& FileName) const;

    void SetCurrentDir(const std::string& Value) override;
    foundation::TStrings GetDrives() override;
    // The reports (folders) of the current folder; with UniquementValide, only the enabled
    // ones that the base type TypeBase sees.
    foundation::TStrings GetDirectory(bool UniquementValide, const std::string& TypeBase) override;
    foundation::TStrings GetFiles(bool UniquementValide, const std::string& TypeBase) override;
    // Below the current folder, each name with its path from there.
    foundation::TStrings GetDirectoryTree() override;
    foundation::TStrings GetFileTree() override;
    // Raises "Etat numero % non trouvé en base serveur" for a report without row or file.
    bool FileToStream(const std::string& Filename, std::ostream& Stream) override;
    bool FileExists(const std::string& FileName) override;
    // Directory is taken from the current folder.
    bool DirectoryExists(const std::string& Directory) override;

    // A name of the writes is taken from the top when it begins with the current folder, else
    // from the current folder; the folders it lies in are made when missing.
    void FileFromStream(const std::string& Filename, std::istream& Stream) override;
    void CreateFile(const std::string& Filename) override;
    bool CreateDir(const std::string& Path) override;
    bool DeleteFile(const std::string& Filename) override;
    bool RemoveDir(const std::string& Dirname, bool deltree) override;
    bool RenameFile(const std::string& OldName, const std::string& NewName) override;
    // Copies nothing and answers false (raises as every write while they are refused): a copy
    // goes through FileToStream and FileFromStream.
    bool CopyFile(const std::string& SourceFile, const std::string& DestFile) override;
    bool RenameFolder(const std::string& OldName, const std::string& NewName) override;

private:
    const TSQLEtats* Ligne(const std::string& FileName) const;
    data::TSQLRest& Rest() const;
    // The entries of the current folder, reports or folders, by their name inside it.
    foundation::TStrings Liste(bool fichiers, bool UniquementValide, const std::string& TypeBase) const;
    foundation::TStrings Arbre(bool fichiers);
    // The store, once the session's login is the server's operator; refuses the write of that
    // name while writes are not allowed.
    data::TSQLRest& Ecrit(const std::string& Nom);
    std::string NomComplet(const std::string& Nom) const;
    // The row of the folder (full name ending with "\"), made with its parents when missing; 0
    // for the top.
    data::TID AssureDossier(data::TSQLRest& rest, const std::string& Dossier);
    data::TID AjouteLigne(data::TSQLRest& rest, const std::string& Nom, bool Fichier);
    // The rows whose name begins with that of the folder, the folder's own among them.
    std::vector<TSQLEtats> LignesSous(const std::string& Dossier) const;

    data::TQDConnection* FConnection = nullptr;
    bool fIsUtilisateurComptable = false;
    bool fEcriture = false;
    data::TID FIdCurrentDir = 0;
    std::vector<TSQLEtats> lignes_;
};

} // namespace ardela::session
