#pragma once
// The report stores as one tree, without any window: the nodes and what they remember of their
// store, how a folder is filled from its store, the operations the user may perform on a node,
// and the search list and descriptions of the server reports.
#include "foundation/core/enum_set.h"
#include "session/reference/records_reference.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::foundation {
class TDiskFileProvider;
class TFileProvider;
} // namespace ardela::foundation

namespace ardela::session {

class IBaseEtats;
class TDiskServeurEtatProvider;

enum class TReportTypeData : std::uint8_t { rtRacine, rtRepertoire, rtFichier, rtExport };
constexpr TReportTypeData LastMember(TReportTypeData)
{
    return TReportTypeData::rtExport;
}

enum class TReportProprietaire : std::uint8_t { rpArDeLa, rpUtilisateur, rpSansdroit, rpDesactive };
constexpr TReportProprietaire LastMember(TReportProprietaire)
{
    return TReportProprietaire::rpDesactive;
}

enum class TReportCanDo : std::uint8_t {
    rcdCreateDir,
    rcdCreateReport,
    rcdEditReport,
    rcdFastPreview,
    rcdRenameDir,
    rcdRenameReport,
    rcdCopy,
    rcdCut,
    rcdPaste,
    rcdDelete,
    rcdPreview,
    rcdImport,
    rcdExport,
    rcdExportCSV
};
constexpr TReportCanDo LastMember(TReportCanDo)
{
    return TReportCanDo::rcdExportCSV;
}
using TReportCanDos = foundation::EnumSet<TReportCanDo>;

// The names of the values, as the error report writes them.
const char* NomTypeData(TReportTypeData value);
const char* NomProprietaire(TReportProprietaire value);

struct TReportNodedata {
    TReportTypeData TypeData = TReportTypeData::rtFichier;
    // Full name in the provider; a root holds the provider's folder at its creation.
    std::string fichier;
    TReportProprietaire owner = TReportProprietaire::rpArDeLa;
    foundation::TFileProvider* Provider = nullptr;
    foundation::TFileProvider* TemplateProvider = nullptr;
    // The row in the server store; -1 in another store, 0 when the server store has none.
    std::int64_t ID = -1;
};

struct ReportNode {
    std::string Caption;
    TReportNodedata Data;
    int ImageIndex = 0;
    int SelectedIndex = 0;
    ReportNode* Parent = nullptr;
    std::vector<std::unique_ptr<ReportNode>> Children;
};

// The node cut or copied, remembered for the paste.
struct TReportStoredNode {
    const ReportNode* Node = nullptr;
    bool Copie = true;
};

// The rows of the server store, read once (without their files), for the search and the
// descriptions under the tree.
class ListeEtatsServeur {
public:
    struct Recherche {
        std::string NomAffichage;
        std::string NomRecherche;
        std::string Descriptif;
        std::string Chemin;
        std::int64_t ID = 0;
    };
    struct Description {
        std::string Nom;
        bool Desactive = false;
        std::string Texte;
        std::string Date;
    };

    // The enabled reports, those needing the accounting right only for an accounting user.
    explicit ListeEtatsServeur(TDiskServeurEtatProvider& Provider);

    const std::vector<Recherche>& ListeEtat() const { return liste_; }
    // The rows whose name or description holds the text, accents and letter case ignored;
    // the text is taken as it stands (no character acts as a wildcard). All rows for no text.
    std::vector<const Recherche*> Filtre(const std::string& Texte) const;
    const TSQLEtats* Ligne(std::int64_t ID) const;
    // The text under the tree for the row, none when it is no report.
    bool Decrit(std::int64_t ID, Description& description) const;

private:
    std::vector<TSQLEtats> lignes_;
    std::vector<Recherche> liste_;
};

// The stores as one tree of roots; each node keeps its store. The providers are not owned.
class ReportTree {
public:
    struct Options {
        bool ModeDeveloppeur = false;
        // The base's type number as text: the server store shows the reports of that type.
        std::string TypeBase = "0";
    };

    // Takes effect at the next filling.
    void SetOptions(Options options) { options_ = std::move(options); }

    const std::vector<std::unique_ptr<ReportNode>>& Racines() const { return racines_; }
    // The server store whose rows give the nodes their ID and images; may be none.
    void SetServeur(TDiskServeurEtatProvider* serveur, const ListeEtatsServeur* liste)
    {
        serveur_ = serveur;
        liste_ = liste;
    }

    // A root at the end, filled from the provider's current folder.
    ReportNode& AjouteRacine(const std::string& Caption, TReportProprietaire owner,
                             foundation::TFileProvider& Provider,
                             foundation::TFileProvider* TemplateProvider);
    void RetireRacine(const ReportNode* racine);
    // The root "Exports", whose preview opens the query tool over the query base.
    ReportNode& AjouteEcranExport(foundation::TFileProvider& Provider);
    // Fills a root or folder from its store; the errors of the store come through.
    void AjouteEtats(ReportNode& node, const std::string& RacineAbsolu,
                     foundation::TFileProvider* TemplateProvider);
    // Every level, by caption.
    void TrieTout();
    // The nearest folder or root of the node (the node itself when it is one), filled again
    // from its store; the nodes it held are gone.
    ReportNode& Recharge(ReportNode& node, foundation::TFileProvider* TemplateProvider);
    // Removes the node with all it holds.
    void Retire(const ReportNode* node);

    // Found by captions from a root ("/" or "\" between them, the first character dropped);
    // none when a part is missing.
    ReportNode* TrouveNode(const std::string& ExpandedNodeName) const;
    // The deepest node whose full name begins the given one.
    ReportNode* TrouveParChemin(const std::string& ExpandedNodeName) const;
    ReportNode* TrouveParID(std::int64_t ID) const;
    // The node's root.
    static const ReportNode& Racine(const ReportNode& node);

private:
    ReportNode& AjouteNoeud(ReportNode* parent, const std::string& nom, TReportTypeData type,
                            TReportProprietaire owner, foundation::TFileProvider& Provider);

    Options options_;
    TDiskServeurEtatProvider* serveur_ = nullptr;
    const ListeEtatsServeur* liste_ = nullptr;
    std::vector<std::unique_ptr<ReportNode>> racines_;
};

// What the user may do on the selection (none selected: nothing). CanExport answers whether the
// data of the selected report may be exported; DeveloppeurBase is the base's developer mode
// of the reports screen, which allows everything.
TReportCanDos WhatCanDo(const ReportNode* selection, const TReportStoredNode& stored, bool CanExport,
                        bool DeveloppeurBase);

// Whether the node may be cut or copied: a folder or a report, never a store's root nor an export.
bool PeutGarder(const ReportNode& node);

// Whether the stored entry may go into the folder or root `cible`, rights aside: never into
// itself or below it, and a cut never back into the folder it comes from. The developer mode
// lifts the rights, never this.
bool CollagePossible(const ReportNode* cible, const TReportStoredNode& stored);

// The name a pasted entry takes in the target: its caption, or "Copie de X", then "Copie 1 de X",
// "Copie 2 de X" … while a direct child of the target is captioned so (letter case ignored).
std::string NomCollage(const ReportNode& cible, const std::string& Caption);

// The ID typed to delete a row of the server store: digits only (blanks around allowed), above 0
// and within 64 bits; none otherwise.
std::optional<std::int64_t> LitIDEtat(const std::string& Texte);

// A name typed for a report or a folder: one part of a path that the store accepts, never "."
// or "..", nor blank.
bool NomEtatValide(const foundation::TFileProvider& Provider, const std::string& Nom);

// The file name proposed when a report is exported: its name in its store, "/" and "\" alike.
std::string NomExportPropose(const std::string& fichier);

// The user's report store of the base, its current folder at its root.
std::unique_ptr<foundation::TDiskFileProvider> MagasinUtilisateur(IBaseEtats& Base);

} // namespace ardela::session
