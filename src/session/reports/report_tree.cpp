/*
 * Builds one tree from several report stores, finds nodes in it and works out what a node allows.
 * AjouteRacine adds a root and AjouteEtats fills it recursively: it moves the store's current
 * folder to the node being filled, lists files and subfolders there, and has AjouteNoeud turn each
 * name into a node. ListeEtatsServeur holds the rows of the server store, from which nodes take
 * their images; SetServeur has to come before the roots are added for that. The free functions
 * after the tree leave it unchanged: they settle rights, paste targets and names, and open the
 * user's store.
 */
#include "session/reports/report_tree.h"

#include "data/connection/qd_connection.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/disk_file_provider.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/text/text_case.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/roles/role_etats.h"

#include <algorithm>
#include <charconv>

namespace ardela::session {

namespace {

constexpr int kImageFichier = 41;
constexpr int kImageDossier = 44;
constexpr int kImageDossierOuvert = 43;

void Trace(foundation::TSynLogInfo niveau, const std::string& texte)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(niveau, texte);
    }
}

std::string DernierePartie(const std::string& nom)
{
    // In "Compta\Bilan\Annuel" the last backslash is at 12 and the result is "Annuel"; a name
    // without a backslash comes back whole.
    const auto fin = nom.find_last_of('\\');
    return fin == std::string::npos ? nom : nom.substr(fin + 1);
}

bool CommencePar(const std::string& texte, const std::string& debut)
{
    // A text shorter than debut is refused by the size test; an empty debut is the start of any
    // text.
    return texte.size() >= debut.size() && foundation::SameText(texte.substr(0, debut.size()), debut);
}

bool DansOuEgal(const ReportNode* node, const ReportNode* ancetre)
{
    // Climbs from the node to its root, the node itself included, which lets CollagePossible
    // refuse a folder pasted into itself as well as below itself.
    for (; node != nullptr; node = node->Parent) {
        if (node == ancetre) {
            return true;
        }
    }
    return false;
}

void Trie(std::vector<std::unique_ptr<ReportNode>>& noeuds)
{
    // Accents and letter case do not count, and entries with equal keys keep the order they had.
    // Files and folders are mixed, as the caption is the sole key.
    std::stable_sort(noeuds.begin(), noeuds.end(), [](const auto& a, const auto& b) {
        return foundation::MajusculeSansAccent(a->Caption) < foundation::MajusculeSansAccent(b->Caption);
    });
}

ReportNode* TrouveDepuis(ReportNode& node, const std::vector<std::string>& parties, std::size_t rang)
{
    // Matches one caption per level. When two siblings share a caption and the first lacks the
    // rest of the path, the search goes on with the second. parties must hold at least rang + 1
    // entries.
    if (!foundation::SameText(node.Caption, parties[rang])) {
        return nullptr;
    }
    if (rang + 1 == parties.size()) {
        return &node;
    }
    for (auto& enfant : node.Children) {
        if (auto* trouve = TrouveDepuis(*enfant, parties, rang + 1)) {
            return trouve;
        }
    }
    return nullptr;
}

ReportNode* TrouveID(ReportNode& node, std::int64_t ID)
{
    // A parent is tested before its children. Nodes outside the server store carry -1, so the
    // search picks out one row for an ID above 0.
    if (node.Data.ID == ID) {
        return &node;
    }
    for (auto& enfant : node.Children) {
        if (auto* trouve = TrouveID(*enfant, ID)) {
            return trouve;
        }
    }
    return nullptr;
}

} // namespace

const char* NomTypeData(TReportTypeData value)
{
    // Indexed by the enum's value: the names must stay in the order of TReportTypeData, and a new
    // value needs its name here, or the read goes past the array.
    static constexpr const char* noms[] = {"rtRacine", "rtRepertoire", "rtFichier", "rtExport"};
    return noms[static_cast<std::size_t>(value)];
}

const char* NomProprietaire(TReportProprietaire value)
{
    static constexpr const char* noms[] = {"rpArDeLa", "rpUtilisateur", "rpSansdroit", "rpDesactive"};
    return noms[static_cast<std::size_t>(value)];
}

// ---- the server rows -----------------------------------------------------------------------

ListeEtatsServeur::ListeEtatsServeur(TDiskServeurEtatProvider& Provider)
{
    auto* rest = Provider.Connection() != nullptr ? Provider.Connection()->RestClient() : nullptr;
    if (rest == nullptr) {
        throw foundation::EQDFileProvider(
            "TDiskServeurEtatProvider : la base de paramétrage n'est pas connectée");
    }
    // What is read stays in lignes_, disabled rows and folders included, since Ligne and Decrit
    // look them up by ID. liste_ is the narrower set offered to the search.
    lignes_ = rest->RetrieveRows<TSQLEtats>("", {});
    for (const auto& ligne : lignes_) {
        if (ligne.Desactive || !ligne.IsFichier ||
            (ligne.IsComptable && !Provider.IsUtilisateurComptable())) {
            continue;
        }
        Recherche recherche;
        // "Compta\Bilan\Annuel" is shown as "Annuel (Compta)": the last part, then the top folder.
        const auto premier = ligne.Nom.find('\\');
        // a report at the top of the store has no folder to show beside its name
        recherche.NomAffichage =
            DernierePartie(ligne.Nom) +
            (premier == std::string::npos ? "" : " (" + ligne.Nom.substr(0, premier) + ")");
        // Made from the displayed name, so typing the top folder finds its reports too. These keys
        // are folded in the same way as the text in Filtre; otherwise the two would not match.
        recherche.NomRecherche = foundation::MajusculeSansAccent(recherche.NomAffichage);
        recherche.Descriptif = foundation::MajusculeSansAccent(ligne.Descriptif);
        recherche.Chemin = ligne.Nom;
        recherche.ID = ligne.ID;
        liste_.push_back(std::move(recherche));
    }
}

std::vector<const ListeEtatsServeur::Recherche*> ListeEtatsServeur::Filtre(const std::string& Texte) const
{
    const std::string cherche = foundation::MajusculeSansAccent(Texte);
    std::vector<const Recherche*> trouves;
    for (const auto& ligne : liste_) {
        if (cherche.empty() || ligne.NomRecherche.find(cherche) != std::string::npos ||
            ligne.Descriptif.find(cherche) != std::string::npos) {
            trouves.push_back(&ligne);
        }
    }
    return trouves;
}

const TSQLEtats* ListeEtatsServeur::Ligne(std::int64_t ID) const
{
    const auto found =
        std::find_if(lignes_.begin(), lignes_.end(), [ID](const TSQLEtats& ligne) { return ligne.ID == ID; });
    return found != lignes_.end() ? &*found : nullptr;
}

bool ListeEtatsServeur::Decrit(std::int64_t ID, Description& description) const
{
    // On false the description is left untouched. On true, Date is written when the row has a
    // modification date and otherwise keeps what the caller had in it, so a fresh Description is
    // the one to pass.
    const TSQLEtats* ligne = Ligne(ID);
    if (ligne == nullptr || !ligne->IsFichier) {
        return false;
    }
    description.Desactive = ligne->Desactive;
    description.Nom = DernierePartie(ligne->Nom) + (ligne->Desactive ? " DESACTIVE" : "");
    description.Texte = ligne->Descriptif;
    const auto ajoute = [&](const std::string& texte) { description.Texte += "\n" + texte; };
    if (!ligne->Filtrage.empty()) {
        ajoute(ligne->Filtrage);
    }
    if (ligne->IsComptable) {
        ajoute("Necessite le droit \"accés en lecture comptable\"");
    }
    if (ligne->ArchiveFiscale) {
        ajoute("Etat inséré dans l'archive fiscale");
    }
    // a report never changed since it was shipped has no date to show
    if (!ligne->DateDerniereModifFichier.IsNoDate()) {
        description.Date = "Derniére modification : " +
                           foundation::FormatDateTime("dd mmm yyyy hh:mm", ligne->DateDerniereModifFichier,
                                                      foundation::FrenchFormatSettings());
    }
    return true;
}

// ---- the tree ------------------------------------------------------------------------------

ReportNode& ReportTree::AjouteNoeud(ReportNode* parent, const std::string& nom, TReportTypeData type,
                                    TReportProprietaire owner, foundation::TFileProvider& Provider)
{
    auto node = std::make_unique<ReportNode>();
    node->Caption = nom;
    node->Parent = parent;
    node->Data.TypeData = type;
    // Names are expanded against the provider's current folder, so the caller sets that folder
    // before the call. Roots and the export entry take the current folder itself.
    switch (type) {
    case TReportTypeData::rtFichier:
        node->Data.fichier = Provider.ExpandFileName(nom);
        break;
    case TReportTypeData::rtRepertoire:
        node->Data.fichier = Provider.ExpandDirectory(nom);
        break;
    default:
        node->Data.fichier = Provider.CurrentDir();
        break;
    }
    node->Data.owner = owner;
    node->Data.Provider = &Provider;
    node->Data.TemplateProvider = serveur_;
    // Comparing addresses tells whether the node is in the server store. Elsewhere the ID is -1,
    // and the row lookup below is skipped, as it is for 0.
    node->Data.ID = &Provider == serveur_ ? serveur_->GetID(node->Data.fichier) : -1;
    const TSQLEtats* ligne = node->Data.ID > 0 && liste_ != nullptr ? liste_->Ligne(node->Data.ID) : nullptr;
    if (ligne != nullptr) {
        node->ImageIndex = ligne->ImageIndex;
        node->SelectedIndex = ligne->ImageSelectedIndex;
    } else if (type == TReportTypeData::rtFichier) {
        node->ImageIndex = node->SelectedIndex = kImageFichier;
    } else {
        node->ImageIndex = kImageDossier;
        node->SelectedIndex = kImageDossierOuvert;
    }
    auto& liste = parent != nullptr ? parent->Children : racines_;
    // Nodes are held by unique_ptr, so the returned reference stays valid while siblings are added
    // or sorted.
    liste.push_back(std::move(node));
    return *liste.back();
}

ReportNode& ReportTree::AjouteRacine(const std::string& Caption, TReportProprietaire owner,
                                     foundation::TFileProvider& Provider,
                                     foundation::TFileProvider* TemplateProvider)
{
    // The root joins the tree before it is filled: an error from the store leaves it there with
    // what was read so far.
    ReportNode& racine = AjouteNoeud(nullptr, Caption, TReportTypeData::rtRacine, owner, Provider);
    AjouteEtats(racine, Provider.CurrentDir(), TemplateProvider);
    return racine;
}

ReportNode& ReportTree::AjouteEcranExport(foundation::TFileProvider& Provider)
{
    constexpr int kImageExport = 52;
    ReportNode& racine =
        AjouteNoeud(nullptr, "Exports", TReportTypeData::rtExport, TReportProprietaire::rpArDeLa, Provider);
    racine.ImageIndex = racine.SelectedIndex = kImageExport;
    return racine;
}

void ReportTree::RetireRacine(const ReportNode* racine)
{
    std::erase_if(racines_, [racine](const auto& node) { return node.get() == racine; });
}

void ReportTree::AjouteEtats(ReportNode& node, const std::string& RacineAbsolu,
                             foundation::TFileProvider* TemplateProvider)
{
    Trace(foundation::TSynLogInfo::sllInfo, "TCadreTreeReport.AjouteEtats Racine =\"" + RacineAbsolu + "\"");
    node.Data.TemplateProvider = TemplateProvider;
    if (node.Data.TypeData == TReportTypeData::rtFichier || node.Data.Provider == nullptr) {
        throw foundation::Error("Type de noeud incorrect");
    }
    foundation::TFileProvider& provider = *node.Data.Provider;
    const bool valides = !options_.ModeDeveloppeur;
    // The listings and the expansion of names depend on the provider's current folder, which the
    // whole recursion shares. It is set again after each step that may have moved it; otherwise
    // the names that follow a subfolder would be expanded in the wrong place.
    provider.SetCurrentDir(node.Data.fichier);
    for (const auto& nom : provider.GetFiles(valides, options_.TypeBase)) {
        AjouteNoeud(&node, nom, TReportTypeData::rtFichier, node.Data.owner, provider);
        provider.SetCurrentDir(node.Data.fichier);
    }
    const auto dossiers = provider.GetDirectory(valides, options_.TypeBase);
    for (std::size_t rang = 0; rang < dossiers.size(); ++rang) {
        const std::string& nom = dossiers[rang];
        if (nom == ".svn") {
            continue;
        }
        Trace(foundation::TSynLogInfo::sllInfo,
              "Liste[" + std::to_string(rang) + "]=" + nom + " (currentdir=" + provider.CurrentDir() + ")");
        ReportNode& dossier =
            AjouteNoeud(&node, nom, TReportTypeData::rtRepertoire, node.Data.owner, provider);
        // a folder of the system's store that shows nothing goes, whatever happened in it
        const foundation::ScopeGuard nettoie([&] {
            // Runs at the end of the pass, also when the recursive call throws. Emptiness is
            // judged after the descent, so a folder whose subfolders were all removed goes too.
            // Empty folders of other owners stay.
            if (dossier.Children.empty() && dossier.Data.owner == TReportProprietaire::rpArDeLa) {
                std::erase_if(node.Children, [&](const auto& enfant) { return enfant.get() == &dossier; });
            }
        });
        AjouteEtats(dossier, RacineAbsolu, node.Data.TemplateProvider);
        provider.SetCurrentDir(node.Data.fichier);
    }
    // Subfolders have sorted their own children during the recursion, so the whole branch ends up
    // in order.
    Trie(node.Children);
}

void ReportTree::TrieTout()
{
    const auto trie = [](auto& self, std::vector<std::unique_ptr<ReportNode>>& noeuds) -> void {
        Trie(noeuds);
        for (auto& node : noeuds) {
            self(self, node->Children);
        }
    };
    trie(trie, racines_);
}

ReportNode& ReportTree::Recharge(ReportNode& node, foundation::TFileProvider* TemplateProvider)
{
    // A file stands for the folder that holds it. Clearing that folder destroys the file's node,
    // so the caller must go on with the returned reference and drop pointers to the former
    // children, the one in a TReportStoredNode included.
    ReportNode* dossier = &node;
    while (dossier->Data.TypeData == TReportTypeData::rtFichier && dossier->Parent != nullptr) {
        dossier = dossier->Parent;
    }
    dossier->Children.clear();
    AjouteEtats(*dossier, {}, TemplateProvider);
    return *dossier;
}

void ReportTree::Retire(const ReportNode* node)
{
    if (node == nullptr) {
        return;
    }
    // The list is chosen before the erase, as node no longer exists afterwards.
    auto& liste = node->Parent != nullptr ? node->Parent->Children : racines_;
    std::erase_if(liste, [node](const auto& enfant) { return enfant.get() == node; });
}

ReportNode* ReportTree::TrouveNode(const std::string& ExpandedNodeName) const
{
    std::string nom = ExpandedNodeName;
    // "/Etats/Bilan" gives the parts "Etats" and "Bilan". The first character is skipped whatever
    // it is, so a text under two characters has no part to look for.
    std::replace(nom.begin(), nom.end(), '/', '\\');
    if (nom.size() < 2) {
        return nullptr;
    }
    std::vector<std::string> parties;
    for (std::size_t debut = 1; debut <= nom.size();) {
        const auto fin = std::min(nom.find('\\', debut), nom.size());
        parties.push_back(nom.substr(debut, fin - debut));
        debut = fin + 1;
    }
    for (const auto& racine : racines_) {
        if (auto* trouve = TrouveDepuis(*racine, parties, 0)) {
            return trouve;
        }
    }
    return nullptr;
}

ReportNode* ReportTree::TrouveParChemin(const std::string& ExpandedNodeName) const
{
    for (const auto& racine : racines_) {
        ReportNode* node = racine.get();
        // Goes down one level at a time while the node's full name is a start of the path, letter
        // case ignored. A node is returned once its name is as long as the path, hence equal to
        // it; a path that goes deeper than the nodes gives null.
        while (node != nullptr && CommencePar(ExpandedNodeName, node->Data.fichier)) {
            if (node->Data.fichier.size() >= ExpandedNodeName.size()) {
                return node;
            }
            ReportNode* suivant = nullptr;
            for (auto& enfant : node->Children) {
                if (CommencePar(ExpandedNodeName, enfant->Data.fichier)) {
                    suivant = enfant.get();
                    break;
                }
            }
            node = suivant;
        }
    }
    return nullptr;
}

ReportNode* ReportTree::TrouveParID(std::int64_t ID) const
{
    for (const auto& racine : racines_) {
        if (auto* trouve = TrouveID(*racine, ID)) {
            return trouve;
        }
    }
    return nullptr;
}

const ReportNode& ReportTree::Racine(const ReportNode& node)
{
    const ReportNode* racine = &node;
    while (racine->Parent != nullptr) {
        racine = racine->Parent;
    }
    return *racine;
}

// ---- the operations ------------------------------------------------------------------------

TReportCanDos WhatCanDo(const ReportNode* selection, const TReportStoredNode& stored, bool CanExport,
                        bool DeveloppeurBase)
{
    using C = TReportCanDo;
    using T = TReportTypeData;
    // Tested before the selection, so this mode allows everything even with nothing selected.
    if (DeveloppeurBase) {
        TReportCanDos tout;
        for (std::size_t rang = 0; rang < foundation::EnumSize<C>; ++rang) {
            tout.Include(static_cast<C>(rang));
        }
        return tout;
    }
    TReportCanDos can;
    if (selection == nullptr) {
        return can;
    }
    const T type = selection->Data.TypeData;
    switch (type) {
    case T::rtRepertoire:
        can = {C::rcdCopy};
        break;
    case T::rtFichier:
        can = {C::rcdFastPreview, C::rcdCopy, C::rcdPreview};
        if (CanExport) {
            can.Include(C::rcdExportCSV);
        }
        break;
    case T::rtExport:
        can = {C::rcdPreview};
        break;
    case T::rtRacine:
        break;
    }
    const bool modifiable = selection->Data.owner != TReportProprietaire::rpArDeLa;
    // An owner other than rpArDeLa opens the changes. A root stops at creating, importing and
    // pasting: it is not renamed, cut or deleted.
    if (modifiable) {
        can.Include(C::rcdCreateDir);
        can.Include(C::rcdCreateReport);
        can.Include(C::rcdImport);
        if (type == T::rtRepertoire) {
            for (C c : {C::rcdRenameDir, C::rcdCut, C::rcdDelete}) {
                can.Include(c);
            }
        } else if (type == T::rtFichier) {
            for (C c : {C::rcdEditReport, C::rcdRenameReport, C::rcdCut, C::rcdDelete, C::rcdExport}) {
                can.Include(c);
            }
            can.Exclude(C::rcdImport);
        }
    }
    // A paste on a report goes into its folder. The export entry is no target, and the null given
    // for it makes CollagePossible refuse.
    const ReportNode* cible =
        type == T::rtFichier ? selection->Parent : (type == T::rtExport ? nullptr : selection);
    // the system's store takes nothing: a paste there could only fail
    if (modifiable && CollagePossible(cible, stored)) {
        can.Include(C::rcdPaste);
    }
    return can;
}

bool PeutGarder(const ReportNode& node)
{
    return node.Data.TypeData == TReportTypeData::rtRepertoire ||
           node.Data.TypeData == TReportTypeData::rtFichier;
}

bool CollagePossible(const ReportNode* cible, const TReportStoredNode& stored)
{
    const ReportNode* garde = stored.Node;
    if (garde == nullptr || cible == nullptr || !PeutGarder(*garde) ||
        cible->Data.TypeData == TReportTypeData::rtFichier ||
        cible->Data.TypeData == TReportTypeData::rtExport) {
        return false;
    }
    // A cut report may not go back to its own folder; a copy may, and NomCollage then gives it
    // another caption.
    if (garde->Data.TypeData == TReportTypeData::rtFichier) {
        return stored.Copie || cible != garde->Parent;
    }
    // A folder is refused inside itself even as a copy, since DansOuEgal finds it among the
    // target's ancestors.
    return !DansOuEgal(cible, garde) && (stored.Copie || cible != garde->Parent);
}

std::string NomCollage(const ReportNode& cible, const std::string& Caption)
{
    const auto pris = [&cible](const std::string& nom) {
        return std::any_of(cible.Children.begin(), cible.Children.end(),
                           [&nom](const auto& enfant) { return foundation::SameText(enfant->Caption, nom); });
    };
    std::string nom = Caption;
    // Each try starts again from Caption: with "Bilan" and "Copie de Bilan" taken, the next name
    // is "Copie 1 de Bilan", not a copy of the copy. The loop ends because the target has a finite
    // number of children.
    for (int rang = 0; pris(nom); ++rang) {
        nom = "Copie " + (rang == 0 ? std::string() : std::to_string(rang) + " ") + "de " + Caption;
    }
    return nom;
}

std::optional<std::int64_t> LitIDEtat(const std::string& Texte)
{
    const auto debut = Texte.find_first_not_of(" \t");
    if (debut == std::string::npos) {
        return std::nullopt;
    }
    const std::string chiffres = Texte.substr(debut, Texte.find_last_not_of(" \t") + 1 - debut);
    std::int64_t id = 0;
    const auto [fin, erreur] = std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), id);
    // from_chars reports a number over 64 bits as an error and stops at the first foreign
    // character, so "12a" fails on fin. The digit test also refuses a minus sign, which from_chars
    // would accept.
    const bool entier =
        erreur == std::errc() && fin == chiffres.data() + chiffres.size() &&
        std::all_of(chiffres.begin(), chiffres.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!entier || id <= 0) {
        return std::nullopt;
    }
    return id;
}

bool NomEtatValide(const foundation::TFileProvider& Provider, const std::string& Nom)
{
    // The store's own path delimiter is refused beside the two slashes, and the store then judges
    // what is left.
    const bool blanc = Nom.find_first_not_of(" \t") == std::string::npos;
    return !blanc && Nom != "." && Nom != ".." && Nom.find_first_of("\\/") == std::string::npos &&
           Nom.find(Provider.PathDelim()) == std::string::npos && Provider.isValideFileName(Nom);
}

std::string NomExportPropose(const std::string& fichier)
{
    const auto fin = fichier.find_last_of("\\/");
    return fin == std::string::npos ? fichier : fichier.substr(fin + 1);
}

std::unique_ptr<foundation::TDiskFileProvider> MagasinUtilisateur(IBaseEtats& Base)
{
    auto magasin = Base.ExtractReportUser();
    magasin->SetCurrentDir(magasin->Root());
    return magasin;
}

} // namespace ardela::session
