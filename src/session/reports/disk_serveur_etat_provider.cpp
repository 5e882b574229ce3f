/*
 * Presents the report rows of a server database as a tree of folders and files. The rows are held
 * in memory without their contents; lookups and listings search that copy, and a report's content
 * is fetched by row ID when it is read. Full names run from the top of the store with backslashes,
 * a folder's name ending in one, and each row also carries its parent's ID. SetConnection must
 * come first, since it loads the rows. Writes pass through Ecrit, go to the database, then reload
 * the rows through a scope guard, so memory follows the database even after a failure.
 */
#include "session/reports/disk_serveur_etat_provider.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_synopse_statement_http.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/scope_guard.h"
#include "foundation/text/text_case.h"
#include "session/reports/etats_serveur.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>

namespace ardela::session {

namespace {

// The base types that see an entry: "0" for all, one type, or a list such as ";3;7;".
bool VuParTypeBase(const TSQLEtats& ligne, const std::string& TypeBase)
{
    // The semicolons around the type keep whole numbers apart: type "3" is found in ";3;7;" but
    // not in ";13;7;".
    const std::string& types = ligne.TypeBase;
    return types == "0" || types.find(";0;") != std::string::npos || types == TypeBase ||
           types.find(";" + TypeBase + ";") != std::string::npos;
}

} // namespace

TDiskServeurEtatProvider::TDiskServeurEtatProvider() : TFileProvider("\\", "") {}

// Keeps only the address of the connection, which must therefore outlive its use here. The rows
// are read at once, so a connection without a client raises here rather than at the first listing.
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

// Replaces the rows held, so any pointer obtained from Ligne is dead afterwards. The current
// folder's ID is looked up again because the folder may have appeared or gone since the last read.
void TDiskServeurEtatProvider::ResetMemoryTable()
{
    // the simple columns only: a report's file is read when it is asked for
    lignes_ = Rest().RetrieveRows<TSQLEtats>("", {});
    FIdCurrentDir = GetID(CurrentDir());
}

// Searches by full name from the top of the store, a folder's with its final backslash: "A\" and
// "A" are different rows. The pointer aims into lignes_ and lasts only until a row is added or the
// rows are read again.
const TSQLEtats* TDiskServeurEtatProvider::Ligne(const std::string& FileName) const
{
    const auto found = std::find_if(lignes_.begin(), lignes_.end(), [&](const TSQLEtats& ligne) {
        return foundation::SameText(ligne.Nom, FileName);
    });
    return found != lignes_.end() ? &*found : nullptr;
}

// 0 means that no row has this name; callers use it as the test for absence.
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
    // Uses the name the base class kept rather than Value, so that the ID and CurrentDir() speak
    // of the same folder. An unknown folder gives 0, which Liste tells apart from the top by the
    // name not being empty.
    FIdCurrentDir = GetID(CurrentDir());
}

foundation::TStrings TDiskServeurEtatProvider::GetDrives()
{
    return {};
}

// Lists one level: the rows whose parent is the current folder, as short names without the
// folder's prefix. The validity filter and TypeBase count only when UniquementValide is set.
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
            // With "A\" as the current folder, the row "A\B\" leaves "B\" and is listed as "B"; a
            // file "A\x" has no further backslash and is listed whole as "x".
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

// Names come out relative to the folder current at the call. With a file "x" at the top and "y" in
// folder "A", the files are "x" then "A\y". When folders are asked for, each precedes those it
// contains. The walk moves the current folder, which the guard puts back even when a step raises.
foundation::TStrings TDiskServeurEtatProvider::Arbre(bool fichiers)
{
    foundation::TStrings noms = fichiers ? Liste(true, false, {}) : foundation::TStrings{};
    const std::string dossierCourant = CurrentDir();
    // each folder is walked as the current one, and the walk always comes back
    const foundation::ScopeGuard retour([&] { SetCurrentDir(dossierCourant); });
    // The list is built once, before the loop moves the current folder, so the moves inside do not
    // disturb it.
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

// The name is matched as given, from the top of the store, without the current folder being added.
// A missing row and a row with empty content both raise, so nothing is written to the stream in
// either case.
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

// Takes the name as relative to the current folder, whereas FileExists wants the full one.
bool TDiskServeurEtatProvider::DirectoryExists(const std::string& Directory)
{
    const auto* ligne = Ligne(CurrentDir() + IncludeTrailingPathDelimiter(Directory));
    return ligne != nullptr && !ligne->IsFichier;
}

// ---- the writes ------------------------------------------------------------------------------

data::TSQLRest& TDiskServeurEtatProvider::Ecrit(const std::string& Nom)
{
    if (!fEcriture) {
        throw foundation::EQDFileProvider("Les états du serveur ne peuvent pas être modifiés (" + Nom + ")");
    }
    // Rest() raises on a missing connection, so it must run before FConnection is dereferenced
    // below.
    data::TSQLRest& rest = Rest();
    data::IdentifieOperateur(*FConnection);
    return rest;
}

// Accepts a name relative to the current folder or already full. With "A\" current, "x" becomes
// "A\x" while "A\x" stays as it is; at the top the prefix is empty and names pass unchanged.
std::string TDiskServeurEtatProvider::NomComplet(const std::string& Nom) const
{
    const std::string& dossier = CurrentDir();
    const bool depuisHaut =
        Nom.size() >= dossier.size() && foundation::SameText(Nom.substr(0, dossier.size()), dossier);
    return depuisHaut ? Nom : dossier + Nom;
}

// Gives the folder's own row as well as all those below it. Dossier must end with its backslash:
// "A\" then leaves out "AB\x", which a bare "A" would take in.
std::vector<TSQLEtats> TDiskServeurEtatProvider::LignesSous(const std::string& Dossier) const
{
    // copies: a folder added meanwhile grows the rows held and moves them
    std::vector<TSQLEtats> lignes;
    // compared as text: no character of the name acts as a wildcard
    for (const auto& ligne : lignes_) {
        if (ligne.Nom.size() >= Dossier.size() &&
            foundation::SameText(ligne.Nom.substr(0, Dossier.size()), Dossier)) {
            lignes.push_back(ligne);
        }
    }
    return lignes;
}

// Adds the row of a name the caller has found absent, making its missing parent folders first
// through AssureDossier, which calls back here. For "A\B\x" the parent is "A\B\", whose own parent
// is "A\"; that one has no backslash left once its last character is cut, so its parent ID is 0
// and the recursion ends. A folder's name must not be empty, since its last character is removed.
data::TID TDiskServeurEtatProvider::AjouteLigne(data::TSQLRest& rest, const std::string& Nom, bool Fichier)
{
    constexpr int kImageFichier = 41;
    constexpr int kImageDossier = 44;
    constexpr int kImageDossierOuvert = 43;
    const std::string sansFin = Fichier ? Nom : Nom.substr(0, Nom.size() - 1);
    const auto fin = sansFin.find_last_of('\\');
    TSQLEtats ligne;
    ligne.IdPere = fin == std::string::npos ? 0 : AssureDossier(rest, sansFin.substr(0, fin + 1));
    ligne.Nom = Nom;
    ligne.ImageIndex = Fichier ? kImageFichier : kImageDossier;
    ligne.ImageSelectedIndex = Fichier ? kImageFichier : kImageDossierOuvert;
    ligne.IsFichier = Fichier;
    ligne.TypeBase = "0";
    const data::TID id = rest.Add(ligne);
    // Held at once, so that a later lookup in the same operation finds this folder instead of
    // adding it twice. The growth may move the rows and invalidate pointers from Ligne.
    lignes_.push_back(ligne);
    return id;
}

// Finds the folder's ID or creates the folder with its ancestors. An empty name is the top of the
// store, which has no row and answers 0.
data::TID TDiskServeurEtatProvider::AssureDossier(data::TSQLRest& rest, const std::string& Dossier)
{
    if (Dossier.empty()) {
        return 0;
    }
    if (const auto* ligne = Ligne(Dossier)) {
        if (ligne->IsFichier) {
            throw foundation::EQDFileProvider("Un état porte le nom du dossier " + Dossier);
        }
        return ligne->ID;
    }
    return AjouteLigne(rest, Dossier, false);
}

void TDiskServeurEtatProvider::FileFromStream(const std::string& Filename, std::istream& Stream)
{
    const std::string nom = NomComplet(Filename);
    // The whole content is read before any write, so a stream that breaks leaves the store
    // untouched.
    const std::string contenu((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    if (Stream.bad()) {
        throw foundation::EQDFileProvider("Lecture impossible du contenu de " + nom);
    }
    data::TSQLRest& rest = Ecrit(nom);
    const foundation::ScopeGuard relit([this] { ResetMemoryTable(); });
    data::TID id = GetID(nom);
    if (id == 0) {
        id = AjouteLigne(rest, nom, true);
    } else if (!FileExists(nom)) {
        // The name has a row but is not a file, so it is a folder's.
        throw foundation::EQDFileProvider("Impossible créer " + nom + " : c'est un dossier");
    }
    if (id == 0) {
        throw foundation::EQDFileProvider("Impossible créer " + nom);
    }
    UpdateFileContent(rest, contenu, id);
}

// A name that already has a row, file or folder, is left as it is without an error.
void TDiskServeurEtatProvider::CreateFile(const std::string& Filename)
{
    const std::string nom = NomComplet(Filename);
    data::TSQLRest& rest = Ecrit(nom);
    if (GetID(nom) != 0) {
        return;
    }
    const foundation::ScopeGuard relit([this] { ResetMemoryTable(); });
    AjouteLigne(rest, nom, true);
}

// Also true when the folder already exists; missing ancestors are made on the way.
bool TDiskServeurEtatProvider::CreateDir(const std::string& Path)
{
    const std::string nom = IncludeTrailingPathDelimiter(NomComplet(Path));
    data::TSQLRest& rest = Ecrit(nom);
    const foundation::ScopeGuard relit([this] { ResetMemoryTable(); });
    AssureDossier(rest, nom);
    return true;
}

// A folder or an unknown name gives false and nothing is deleted.
bool TDiskServeurEtatProvider::DeleteFile(const std::string& Filename)
{
    const std::string nom = NomComplet(Filename);
    data::TSQLRest& rest = Ecrit(nom);
    if (!FileExists(nom)) {
        return false;
    }
    const data::TID id = GetID(nom);
    const foundation::ScopeGuard relit([this] { ResetMemoryTable(); });
    return rest.Delete(TSQLEtats::StaticClass(), id);
}

bool TDiskServeurEtatProvider::RemoveDir(const std::string& Dirname, bool deltree)
{
    if (!deltree) {
        throw foundation::EQDFileProvider("TDiskServeurEtatProvider.RemoveDir : Impossible d'effacer une "
                                          "arborescence sans les sous fichier (" +
                                          Dirname + ")");
    }
    const std::string dossier = IncludeTrailingPathDelimiter(NomComplet(Dirname));
    data::TSQLRest& rest = Ecrit(dossier);
    const auto lignes = LignesSous(dossier);
    if (lignes.empty()) {
        return false;
    }
    const foundation::ScopeGuard relit([this] { ResetMemoryTable(); });
    // one batch: the folder goes with all it holds, or nothing goes
    data::TSQLBatch lot(rest, TSQLEtats::StaticClass());
    for (const auto& ligne : lignes) {
        lot.Delete(ligne.ID);
    }
    rest.BatchSend(lot);
    return true;
}

bool TDiskServeurEtatProvider::RenameFile(const std::string& OldName, const std::string& NewName)
{
    const std::string ancien = NomComplet(OldName);
    const std::string nouveau = NomComplet(NewName);
    data::TSQLRest& rest = Ecrit(ancien);
    const auto* ligne = Ligne(ancien);
    if (ligne == nullptr || !ligne->IsFichier) {
        return false;
    }
    if (Ligne(nouveau) != nullptr) {
        throw foundation::EQDFileProvider("Renommage de " + ancien + " : " + nouveau + " existe déjà");
    }
    // A copy, because AssureDossier may add rows below and leave `ligne` dangling.
    TSQLEtats etat = *ligne;
    const foundation::ScopeGuard relit([this] { ResetMemoryTable(); });
    const auto fin = nouveau.find_last_of('\\');
    etat.IdPere = fin == std::string::npos ? 0 : AssureDossier(rest, nouveau.substr(0, fin + 1));
    etat.Nom = nouveau;
    // Only these two columns are named for the update; the ID stays the same, so the content need
    // not be moved.
    rest.Update(etat, {"Nom", "IdPere"});
    return true;
}

bool TDiskServeurEtatProvider::CopyFile(const std::string& /*SourceFile*/, const std::string& DestFile)
{
    Ecrit(DestFile);
    return false;
}

// Moves a folder with all it holds by rewriting the start of each row's name. Gives false when the
// folder has no rows or the two names are the same; raises when the target exists or lies inside
// the folder itself.
bool TDiskServeurEtatProvider::RenameFolder(const std::string& OldName, const std::string& NewName)
{
    const std::string ancien = IncludeTrailingPathDelimiter(NomComplet(OldName));
    const std::string nouveau = IncludeTrailingPathDelimiter(NomComplet(NewName));
    data::TSQLRest& rest = Ecrit(ancien);
    auto lignes = LignesSous(ancien);
    if (lignes.empty() || foundation::SameText(ancien, nouveau)) {
        return false;
    }
    if (Ligne(nouveau) != nullptr) {
        throw foundation::EQDFileProvider("Renommage de " + ancien + " : " + nouveau + " existe déjà");
    }
    // Moving "A\" to "A\B\" would make the folder its own descendant.
    if (nouveau.size() > ancien.size() && foundation::SameText(nouveau.substr(0, ancien.size()), ancien)) {
        throw foundation::EQDFileProvider("Le dossier " + ancien + " ne peut pas aller dans lui-même");
    }
    const foundation::ScopeGuard relit([this] { ResetMemoryTable(); });
    const std::string sansFin = nouveau.substr(0, nouveau.size() - 1);
    const auto fin = sansFin.find_last_of('\\');
    // the missing folders of the new place are made first, and taken away again if the move fails
    const std::size_t avant = lignes_.size();
    // Declared after `relit`, so it runs before it on failure: the added rows, which sit from rank
    // `avant` on, are still in lignes_ when they are deleted.
    foundation::ScopeGuard defait([&] {
        data::TSQLBatch retrait(rest, TSQLEtats::StaticClass());
        for (std::size_t rang = avant; rang < lignes_.size(); ++rang) {
            retrait.Delete(lignes_[rang].ID);
        }
        if (retrait.Count() > 0) {
            rest.BatchSend(retrait);
        }
    });
    const data::TID pere = fin == std::string::npos ? 0 : AssureDossier(rest, sansFin.substr(0, fin + 1));
    // one batch: every row under the folder takes the new name, or none does
    data::TSQLBatch lot(rest, TSQLEtats::StaticClass());
    for (auto& etat : lignes) {
        const bool dossier = foundation::SameText(etat.Nom, ancien);
        // From "A\" to "B\C\", the row "A\x\y" becomes "B\C\x\y", and the folder's own row, with
        // nothing left after the prefix, becomes "B\C\".
        etat.Nom = nouveau + etat.Nom.substr(ancien.size());
        if (dossier) {
            // Only the moved folder changes parent; the rows below keep theirs, since the IDs of
            // their folders do not change.
            etat.IdPere = pere;
            lot.Update(etat, {"Nom", "IdPere"});
        } else {
            lot.Update(etat, {"Nom"});
        }
    }
    rest.BatchSend(lot);
    // Reached only once the batch has gone through; from here the new parent folders must stay.
    defait.Dismiss();
    return true;
}

} // namespace ardela::session
