#include "session/reports/disk_serveur_etat_provider.h"

#include "data/connection/qd_connection.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <ostream>

namespace ardela::session {

namespace {

// The base types that see an entry: "0" for all, one type, or a list such as ";3;7;".
bool VuParTypeBase(const TSQLEtats& ligne, const std::string& TypeBase)
{
    const std::string& types = ligne.TypeBase;
    return types == "0" || types.find(";0;") != std::string::npos || types == TypeBase ||
           types.find(";" + TypeBase + ";") != std::string::npos;
}

} // namespace

TDiskServeurEtatProvider::TDiskServeurEtatProvider() : TFileProvider("\\", "") {}

void TDiskServeurEtatProvider::SetConnection(data::TQDConnection& Connection)
{
    FConnection = &Connection;
    ResetMemoryTable();
}

data::TSQLRest& TDiskServeurEtatProvider::Rest() const
{
    auto* rest = FConnection != nullptr ? FConnection->RestClient() : nullptr;
    if (rest == nullptr) {
        throw foundation::EQDFileProvider(
            "TDiskServeurEtatProvider : la base de paramétrage n'est pas connectée");
    }
    return *rest;
}

void TDiskServeurEtatProvider::ResetMemoryTable()
{
    // the simple columns only: a report's file is read when it is asked for
    lignes_ = Rest().RetrieveRows<TSQLEtats>("", {});
    FIdCurrentDir = GetID(CurrentDir());
}

const TSQLEtats* TDiskServeurEtatProvider::Ligne(const std::string& FileName) const
{
    const auto found = std::find_if(lignes_.begin(), lignes_.end(), [&](const TSQLEtats& ligne) {
        return foundation::SameText(ligne.Nom, FileName);
    });
    return found != lignes_.end() ? &*found : nullptr;
}

data::TID TDiskServeurEtatProvider::GetID(const std::string& FileName) const
{
    const auto* ligne = Ligne(FileName);
    return ligne != nullptr ? ligne->ID : 0;
}

data::TID TDiskServeurEtatProvider::GetIDPere(const std::string& FileName) const
{
    const auto* ligne = Ligne(FileName);
    return ligne != nullptr ? ligne->IdPere : 0;
}

void TDiskServeurEtatProvider::SetCurrentDir(const std::string& Value)
{
    TFileProvider::SetCurrentDir(Value);
    FIdCurrentDir = GetID(CurrentDir());
}

foundation::TStrings TDiskServeurEtatProvider::GetDrives()
{
    return {};
}

foundation::TStrings TDiskServeurEtatProvider::Liste(bool fichiers, bool UniquementValide,
                                                     const std::string& TypeBase) const
{
    foundation::TStrings noms;
    const std::string& dossier = CurrentDir();
    // a folder that the store lacks holds nothing, rather than the top of the store
    if (!dossier.empty() && FIdCurrentDir == 0) {
        return noms;
    }
    for (const auto& ligne : lignes_) {
        if (ligne.IdPere != FIdCurrentDir || ligne.IsFichier != fichiers) {
            continue;
        }
        if (UniquementValide && (ligne.Desactive || !VuParTypeBase(ligne, TypeBase))) {
            continue;
        }
        // a row must name something inside its folder: the tree walk then always goes deeper
        const bool dedans = ligne.Nom.size() > dossier.size() &&
                            foundation::SameText(ligne.Nom.substr(0, dossier.size()), dossier);
        const std::string nom = dedans ? ligne.Nom.substr(dossier.size()) : std::string();
        if (!nom.empty() && nom.front() != '\\') {
            noms.push_back(nom.substr(0, nom.find('\\')));
        }
    }
    return noms;
}

foundation::TStrings TDiskServeurEtatProvider::GetDirectory(bool UniquementValide,
                                                            const std::string& TypeBase)
{
    return Liste(false, UniquementValide, TypeBase);
}

foundation::TStrings TDiskServeurEtatProvider::GetFiles(bool UniquementValide, const std::string& TypeBase)
{
    return Liste(true, UniquementValide, TypeBase);
}

foundation::TStrings TDiskServeurEtatProvider::Arbre(bool fichiers)
{
    foundation::TStrings noms = fichiers ? Liste(true, false, {}) : foundation::TStrings{};
    const std::string dossierCourant = CurrentDir();
    // each folder is walked as the current one, and the walk always comes back
    const foundation::ScopeGuard retour([&] { SetCurrentDir(dossierCourant); });
    for (const auto& dossier : Liste(false, false, {})) {
        if (!fichiers) {
            noms.push_back(dossier);
        }
        SetCurrentDir(dossierCourant + dossier);
        for (const auto& nom : Arbre(fichiers)) {
            noms.push_back(dossier + PathDelim() + nom);
        }
        SetCurrentDir(dossierCourant);
    }
    return noms;
}

foundation::TStrings TDiskServeurEtatProvider::GetDirectoryTree()
{
    return Arbre(false);
}

foundation::TStrings TDiskServeurEtatProvider::GetFileTree()
{
    return Arbre(true);
}

bool TDiskServeurEtatProvider::FileToStream(const std::string& Filename, std::ostream& Stream)
{
    const data::TID id = GetID(Filename);
    const auto fichier =
        id != 0 ? Rest().RetrieveBlob(TSQLEtats::StaticClass(), id, "Fichier") : foundation::Bytes{};
    if (fichier.empty()) {
        throw foundation::EQDFileProvider("Etat numero " + std::to_string(id) +
                                          " non trouvé en base serveur");
    }
    Stream.write(reinterpret_cast<const char*>(fichier.data()), static_cast<std::streamsize>(fichier.size()));
    return true;
}

bool TDiskServeurEtatProvider::FileExists(const std::string& FileName)
{
    const auto* ligne = Ligne(FileName);
    return ligne != nullptr && ligne->IsFichier;
}

bool TDiskServeurEtatProvider::DirectoryExists(const std::string& Directory)
{
    const auto* ligne = Ligne(CurrentDir() + IncludeTrailingPathDelimiter(Directory));
    return ligne != nullptr && !ligne->IsFichier;
}

void TDiskServeurEtatProvider::RefuseEcriture(const std::string& Nom)
{
    throw foundation::EQDFileProvider("Les états du serveur ne peuvent pas être modifiés (" + Nom + ")");
}

void TDiskServeurEtatProvider::FileFromStream(const std::string& Filename, std::istream& /*Stream*/)
{
    RefuseEcriture(Filename);
}

void TDiskServeurEtatProvider::CreateFile(const std::string& Filename)
{
    RefuseEcriture(Filename);
}

bool TDiskServeurEtatProvider::CreateDir(const std::string& Path)
{
    RefuseEcriture(Path);
}

bool TDiskServeurEtatProvider::DeleteFile(const std::string& Filename)
{
    RefuseEcriture(Filename);
}

bool TDiskServeurEtatProvider::RemoveDir(const std::string& Dirname, bool /*deltree*/)
{
    RefuseEcriture(Dirname);
}

bool TDiskServeurEtatProvider::RenameFile(const std::string& OldName, const std::string& /*NewName*/)
{
    RefuseEcriture(OldName);
}

bool TDiskServeurEtatProvider::CopyFile(const std::string& /*SourceFile*/, const std::string& DestFile)
{
    RefuseEcriture(DestFile);
}

bool TDiskServeurEtatProvider::RenameFolder(const std::string& OldName, const std::string& /*NewName*/)
{
    RefuseEcriture(OldName);
}

} // namespace ardela::session
