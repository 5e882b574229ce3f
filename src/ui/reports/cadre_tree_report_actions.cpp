// The operations of the report tree: new, rename, cut, copy, paste and delete in whichever store
// holds the selection, the report file exported and imported, the report's data exported, the
// user's folder opened, and the two support tools of the server's store.
#include "data/connection/qd_connection.h"
#include "data/connection/qd_synopse_statement_http.h"
#include "data/model/sql_droits_secteur.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/file_provider.h"
#include "foundation/messages/interaction.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/etats_serveur.h"
#include "session/reports/report_base.h"
#include "session/reports/report_template.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/run_handler.h"
#include "ui/reports/cadre_information_etat.h"
#include "ui/reports/cadre_tree_report.h"

#include <QAction>
#include <QTreeWidget>

#include <filesystem>
#include <sstream>

namespace ardela::ui {

namespace {

using foundation::Interaction;
using session::ReportNode;
using session::TReportTypeData;

// Shown by Garde when PeutGarder refuses the selection. By then the earlier cut or copy has
// already been dropped.
constexpr const char* kNiCoupeNiCopie =
    "Seuls un dossier ou un état se coupent ou se copient, pas la racine d'un magasin";

// The folder or root that holds the node, the node itself when it is one.
ReportNode& Dossier(ReportNode& node)
{
    ReportNode* dossier = &node;
    // A report climbs to its parent; a node of another type stops the loop at once and is returned
    // as it is. A report without a parent also comes back as itself, so the callers get a valid
    // reference and test nothing.
    while (dossier->Data.TypeData == TReportTypeData::rtFichier && dossier->Parent != nullptr) {
        dossier = dossier->Parent;
    }
    return *dossier;
}

void Erreur(const std::string& texte)
{
    Interaction().MessageDialog({texte, foundation::DialogType::Error, foundation::kButtonsOk});
}

// Yes is the one answer that counts as consent: whatever else the dialog returns is a refusal, and
// the deletion behind it does not start.
bool Confirme(const std::string& question)
{
    return Interaction().MessageDialog({question, foundation::DialogType::Confirmation,
                                        foundation::kButtonsYesNo}) == foundation::Answer::Yes;
}

std::string DossierDe(const std::string& fichier)
{
    return std::filesystem::path(fichier).parent_path().string();
}

} // namespace

// Ties each action to its operation through a table of member pointers. The actions must exist
// before this runs, since connect needs a real sender. ActionEditReport, ActionPreviewReport and
// ActionExportPDF have no row here, so this method does not wire them.
void TCadreTreeReport::ConnecteActions()
{
    const std::pair<QAction*, void (TCadreTreeReport::*)()> actions[] = {
        {ActionNewReport, &TCadreTreeReport::ActionNewReportExecute},
        {ActionNewFolder, &TCadreTreeReport::ActionNewFolderExecute},
        {ActionRenameReport, &TCadreTreeReport::ActionRenameReportExecute},
        {ActionRenameFolder, &TCadreTreeReport::ActionRenameFolderExecute},
        {ActionCut, &TCadreTreeReport::ActionCutExecute},
        {ActionCopy, &TCadreTreeReport::ActionCopyExecute},
        {ActionPaste, &TCadreTreeReport::ActionPasteExecute},
        {ActionDel, &TCadreTreeReport::ActionDelExecute},
        {ActionExporter, &TCadreTreeReport::ActionExporterExecute},
        {ActionImporter, &TCadreTreeReport::ActionImporterExecute},
        {ActionExportCSV, &TCadreTreeReport::ActionExportCSVExecute},
        {actOpenFolder, &TCadreTreeReport::actOpenFolderExecute},
        {ActionGestionArdela, &TCadreTreeReport::ActionGestionArdelaExecute},
        {ActionEffaceEtatByID, &TCadreTreeReport::ActionEffaceEtatByIDExecute},
    };
    for (const auto& entree : actions) {
        // Copied out of the table because the lambda runs long after this local array is gone.
        // Passing the frame as context to connect ends the connection when the frame is destroyed.
        const auto handler = entree.second;
        connect(entree.first, &QAction::triggered, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    }
}

bool TCadreTreeReport::Droit(const char* Handler, data::TDroitAdmin droit) const
{
    // Without a base the answer is false and the central check is not called, so nothing is told
    // to the user. The operations that dereference FBase after a successful Droit rely on this
    // test. The name sent for the delete operation, for example, is
    // "TCadreTreeReport.ActionDelExecute".
    return FBase != nullptr &&
           session::TVerifDroit::TestDroitAdmin(FBase->Autorisations(), {droit},
                                                std::string("TCadreTreeReport.") + Handler);
}

session::ReportNode* TCadreTreeReport::Selection() const
{
    return NodeDe(Tree->currentItem());
}

// ---- the names asked -------------------------------------------------------------------------

std::string TCadreTreeReport::DemandeNom(foundation::TFileProvider& Provider, const std::string& Prefixe,
                                         const std::string& Proposition, const std::string& Actuel)
{
    // The wording comes from the settings of the base, section "ArbreEtat", under the prefix plus
    // a suffix: "QueryDirName" and "_Prompt" give "QueryDirName_Prompt". ActionImporterExecute
    // reads two of the "QueryReportName" keys directly, so a renamed key must change there too.
    // With no base the texts are empty but the question is still asked.
    const auto texte = [&](const char* suffixe) {
        return FBase != nullptr ? FBase->GetParametreBaseParametrage("ArbreEtat", Prefixe + suffixe)
                                : std::string();
    };
    const foundation::InputRequest demande{texte("_Caption"), texte("_Prompt"), Proposition};
    foundation::InputRequest question = demande;
    for (;;) {
        const auto nom = Interaction().InputBox(question);
        if (!nom) {
            // A cancel leaves by exception, so the callers use the returned name without testing
            // for an empty one, and nothing after their call is run.
            throw foundation::EAbort();
        }
        // The next round offers what was just typed, so a refused name can be corrected instead of
        // typed again.
        question.defaultValue = *nom;
        // Must come before the existence test: during a rename the entry's own name is already in
        // the store and would be refused as a duplicate. The rename operations then see an
        // unchanged full name and stop.
        if (!Actuel.empty() && *nom == Actuel) {
            return *nom;
        }
        if (!session::NomEtatValide(Provider, *nom)) {
            // Names are resolved against the store's current folder, so the caller has to call
            // SetCurrentDir before asking. A report and a folder may not share a name: both kinds
            // are tested whichever one is being named.
            Erreur(texte("_Erreur_IF"));
        } else if (Provider.FileExists(Provider.ExpandFileName(*nom)) || Provider.DirectoryExists(*nom)) {
            Erreur(texte("_Erreur_Exist"));
        } else {
            return *nom;
        }
    }
}

std::string TCadreTreeReport::DemandeNomEtat(foundation::TFileProvider& Provider,
                                             const std::string& Proposition, const std::string& Actuel)
{
    return DemandeNom(Provider, "QueryReportName", Proposition, Actuel);
}

std::string TCadreTreeReport::DemandeNomDossier(foundation::TFileProvider& Provider,
                                                const std::string& Proposition, const std::string& Actuel)
{
    return DemandeNom(Provider, "QueryDirName", Proposition, Actuel);
}

// ---- reloading ---------------------------------------------------------------------------------

void TCadreTreeReport::RelitServeur()
{
    if (fFRacineEtatDefautServeur == nullptr) {
        return;
    }
    // The order matters: the store drops its rows first, then the list is built from it again. The
    // assignment destroys the old list, so the tree must be given the new pointer before it looks
    // at the server's data again.
    fFRacineEtatDefautServeur->ResetMemoryTable();
    liste_ = std::make_unique<session::ListeEtatsServeur>(*fFRacineEtatDefautServeur);
    arbre_.SetServeur(fFRacineEtatDefautServeur, liste_.get());
    // Runs the search again with an empty text, now that the list it works on has been replaced.
    Recherche({});
}

void TCadreTreeReport::RetrouveStocke()
{
    if (FStoredNode.Node == nullptr) {
        return;
    }
    // The stored pointer may refer to a node that the reload destroyed, so it is compared with
    // null and not followed. The search starts from storedData_, the copy Garde made.
    const ReportNode* trouve = arbre_.TrouveParChemin(storedData_.fichier);
    const bool meme = trouve != nullptr && trouve->Data.Provider == storedData_.Provider &&
                      trouve->Data.fichier == storedData_.fichier;
    // The store and the full name must both match, or a paste could copy, or remove after a cut,
    // an entry of another store under the same path. When nothing matches, the null pointer makes
    // ActionPasteExecute return at once.
    FStoredNode.Node = meme ? trouve : nullptr;
}

void TCadreTreeReport::RafraichitNoeud(const session::ReportNode* node, const std::string& name)
{
    if (node == nullptr) {
        return;
    }
    auto& dossier = Dossier(const_cast<ReportNode&>(*node));
    // A copy, taken before the refill, because the name received is a reference and may belong to
    // a node the refill replaces. With no name given, the folder itself will be selected.
    const std::string selection = name.empty() ? dossier.Data.fichier : name;
    // The server's rows are read before the refill, since the nodes take their IDs, images and
    // descriptions from them. A folder of another store skips this reading.
    if (dossier.Data.Provider == fFRacineEtatDefautServeur) {
        RelitServeur();
    }
    arbre_.Recharge(dossier, dossier.Data.TemplateProvider);
    Reconstruit();
    // Comes after Reconstruit, because the items that can be selected are those of the rebuilt
    // tree.
    SelectionNode(selection, true);
    // the folder shows what it holds now
    if (QTreeWidgetItem* item = ItemDe(&dossier)) {
        item->setExpanded(true);
    }
}

void TCadreTreeReport::RechargeRacine(const session::ReportNode& node)
{
    const ReportNode& racine = session::ReportTree::Racine(node);
    // The empty name leaves the selection on the root, so a caller that wants another entry
    // selected calls SelectionNode afterwards. The node received may not survive this call:
    // whatever is needed from it has to be copied before.
    RafraichitNoeud(&racine, {});
}

// ---- new, rename ---------------------------------------------------------------------------

void TCadreTreeReport::ActionNewReportExecute()
{
    ReportNode* node = Selection();
    if (node == nullptr || !Droit("ActionNewReportExecute", data::TDroitAdmin::daModificationEtat)) {
        return;
    }
    ReportNode& dossier = Dossier(*node);
    foundation::TFileProvider& provider = *dossier.Data.Provider;
    // The current folder is set before the name is asked: the checks in DemandeNom and
    // ExpandFileName both start from it. A wrong folder here would test the name in one place and
    // create the report there.
    provider.SetCurrentDir(dossier.Data.fichier);
    const std::string nom = provider.ExpandFileName(DemandeNomEtat(provider, {}));
    // This is the report object held by the base, the same one ActionExportCSVExecute loads into.
    // What it contained is cleared, then the empty report is written under the new name. A
    // cancelled question has left by exception before this point, so the object is then untouched.
    auto& report = FBase->Etats().Report();
    report.ClearReport();
    report.SetReportCharge(false);
    report.SaveToFileProvider(provider, nom);
    RafraichitNoeud(&dossier, nom);
}

void TCadreTreeReport::ActionNewFolderExecute()
{
    ReportNode* node = Selection();
    if (node == nullptr || !Droit("ActionNewFolderExecute", data::TDroitAdmin::daModificationEtat)) {
        return;
    }
    ReportNode& dossier = Dossier(*node);
    foundation::TFileProvider& provider = *dossier.Data.Provider;
    provider.SetCurrentDir(dossier.Data.fichier);
    const std::string nom = DemandeNomDossier(provider, {});
    // The folder is created by its short name, relative to the current folder, while the tree
    // selects by full name; hence the two forms of the same name.
    const std::string complet = provider.ExpandDirectory(nom);
    provider.CreateDir(nom);
    RafraichitNoeud(&dossier, complet);
}

void TCadreTreeReport::ActionRenameReportExecute()
{
    ReportNode* node = Selection();
    if (node == nullptr || node->Data.TypeData != TReportTypeData::rtFichier) {
        return;
    }
    foundation::TFileProvider& provider = *node->Data.Provider;
    const std::string ancien = node->Data.fichier;
    provider.SetCurrentDir(provider.ExtractFilePath(ancien));
    const std::string actuel = provider.ExtractFileName(ancien);
    // The present name is passed twice: once as the text proposed, once as the name accepted
    // although it exists.
    const std::string complet = provider.ExpandFileName(DemandeNomEtat(provider, actuel, actuel));
    // An unchanged name is not sent to the store, and a rename the store refuses leaves the tree
    // as it was. In both cases there is nothing to refill.
    if (complet == ancien || !provider.RenameFile(ancien, complet)) {
        return;
    }
    RafraichitNoeud(node, complet);
}

void TCadreTreeReport::ActionRenameFolderExecute()
{
    ReportNode* node = Selection();
    if (node == nullptr || node->Data.TypeData != TReportTypeData::rtRepertoire) {
        return;
    }
    foundation::TFileProvider& provider = *node->Data.Provider;
    const std::string ancien = node->Data.fichier;
    provider.SetCurrentDir(provider.GetParent(ancien));
    // The trailing delimiter is removed first, so that the last part of the path is the folder's
    // own name, the one the user is shown.
    const std::string actuel = provider.ExtractFileName(provider.ExcludeTrailingPathDelimiter(ancien));
    const std::string complet = provider.ExpandDirectory(DemandeNomDossier(provider, actuel, actuel));
    if (complet == ancien || !provider.RenameFolder(ancien, complet)) {
        return;
    }
    // The parent is given, not the node: RafraichitNoeud would take the renamed folder itself as
    // the one to refill, still under its old full name. ActionRenameReportExecute can pass its
    // node because a report climbs to its folder.
    RafraichitNoeud(node->Parent, complet);
}

// ---- cut, copy, paste, delete ----------------------------------------------------------------

void TCadreTreeReport::ActionCutExecute()
{
    Garde("ActionCutExecute", false);
}

void TCadreTreeReport::ActionCopyExecute()
{
    Garde("ActionCopyExecute", true);
}

void TCadreTreeReport::Garde(const char* Handler, bool Copie)
{
    ReportNode* node = Selection();
    if (node == nullptr || !Droit(Handler, data::TDroitAdmin::daModificationEtat)) {
        return;
    }
    // a refusal drops what was kept before: a paste must not bring back an older choice
    const bool gardable = session::PeutGarder(*node);
    // The kept node and the copy flag change together. After a refusal storedData_ still holds
    // older data, which is harmless as RetrouveStocke tests the node pointer first.
    FStoredNode = gardable ? session::TReportStoredNode{node, Copie} : session::TReportStoredNode{};
    if (gardable) {
        storedData_ = node->Data;
    }
    // The allowed operations are computed again before any message is shown, so paste already
    // reflects the new state while the dialog is open.
    MetAJourWhatCanDo();
    if (!gardable) {
        Erreur(kNiCoupeNiCopie);
    }
}

void TCadreTreeReport::ActionPasteExecute()
{
    ReportNode* node = Selection();
    const ReportNode* garde = FStoredNode.Node;
    if (node == nullptr || garde == nullptr ||
        !Droit("ActionPasteExecute", data::TDroitAdmin::daModificationEtat)) {
        return;
    }
    // With a report selected, the paste goes into the folder that holds it.
    ReportNode& cible = Dossier(*node);
    // the developer mode enables the action everywhere: the tree's shape is still checked
    if (!session::CollagePossible(&cible, FStoredNode)) {
        Erreur("Impossible de coller \"" + garde->Caption + "\" dans \"" + cible.Caption +
               "\" : un dossier ne va ni dans lui-même ni plus bas, et ce qui est coupé ne revient pas "
               "dans son dossier");
        return;
    }
    foundation::TFileProvider& provider = *cible.Data.Provider;
    provider.SetCurrentDir(cible.Data.fichier);
    const std::string nom = session::NomCollage(cible, garde->Caption);
    const bool rapport = garde->Data.TypeData == TReportTypeData::rtFichier;
    // The full name is built while the current folder is still the target's. The source's store is
    // put back to its top just below, and it may be the same store: a name expanded after that
    // would lead elsewhere.
    const std::string destination = rapport ? provider.ExpandFileName(nom) : provider.ExpandDirectory(nom);
    // Copied by value because the reloads further down replace the nodes, and the removal and the
    // messages of the store need the source's name whatever happens to the tree.
    const session::TReportNodedata source = garde->Data;
    const ReportNode& racineSource = session::ReportTree::Racine(*garde);
    const ReportNode& racineCible = session::ReportTree::Racine(cible);
    // names are full ones from the top of the source's store
    source.Provider->SetCurrentDir({});
    {
        // a copy that fails midway leaves nothing behind; the source is only removed once copied
        foundation::ScopeGuard annule([&] {
            try {
                if (!rapport) {
                    provider.RemoveDir(destination, true);
                } else if (provider.FileExists(destination)) {
                    provider.DeleteFile(destination);
                }
            } catch (const std::exception&) {
                // the failure of the copy is the one to tell
            }
        });
        // An exception here leaves the block with the guard still armed: the partial destination
        // is removed and the removal of the source is not reached. Dismiss disarms the guard once
        // the copy has returned.
        source.Provider->CopyToProvider(source.fichier, destination, provider);
        annule.Dismiss();
    }
    // A cut is a copy followed by the removal of the source. A copy skips this block and keeps the
    // stored node, so it can be pasted again if it is found after the reload.
    if (!FStoredNode.Copie) {
        if (rapport) {
            source.Provider->DeleteFile(source.fichier);
        } else {
            source.Provider->RemoveDir(source.fichier, true);
        }
        // Forgotten before the reloads, since the entry it points to has just been removed from
        // its store.
        FStoredNode = {};
        // A cut between two roots changes both, so the source's root is refilled here and the
        // target's below. Within one root, the single reload below shows the removal and the
        // arrival together.
        if (&racineSource != &racineCible) {
            RechargeRacine(racineSource);
        }
    }
    RechargeRacine(racineCible);
    // RechargeRacine has left the selection on the root; this moves it to the pasted entry.
    SelectionNode(destination, true);
}

void TCadreTreeReport::ActionDelExecute()
{
    ReportNode* node = Selection();
    if (node == nullptr || node->Data.TypeData == TReportTypeData::rtRacine ||
        node->Data.TypeData == TReportTypeData::rtExport ||
        !Droit("ActionDelExecute", data::TDroitAdmin::daModificationEtat)) {
        return;
    }
    foundation::TFileProvider& provider = *node->Data.Provider;
    if (node->Data.TypeData == TReportTypeData::rtFichier) {
        // The order of the conditions carries the rule: the store is asked to delete after a Yes,
        // and the tree is refilled after a successful deletion. The parent is refilled, with no
        // name given, so the selection moves to the folder that held the report.
        if (Confirme("Supprimer l'état \"" + node->Caption + "\" ?") &&
            provider.DeleteFile(node->Data.fichier)) {
            RafraichitNoeud(node->Parent, {});
        }
        return;
    }
    if (Confirme("Supprimer le dossier \"" + node->Caption + "\" et TOUT ce qu'il contient ?") &&
        provider.RemoveDir(node->Data.fichier, true)) {
        RafraichitNoeud(node->Parent, {});
    }
}

// ---- the report file and its data ------------------------------------------------------------

void TCadreTreeReport::ActionExporterExecute()
{
    ReportNode* node = Selection();
    if (node == nullptr || node->Data.TypeData != TReportTypeData::rtFichier ||
        !Droit("ActionExporterExecute", data::TDroitAdmin::daExportData)) {
        return;
    }
    foundation::FileChoiceRequest choix;
    choix.mode = foundation::FileChoiceRequest::Mode::Save;
    choix.title = "Exporter (le format de l'état)";
    choix.filter = "Etat|*.fr3";
    choix.initialFolder = FBase->Fichiers().CheminExportDefault();
    choix.defaultName = session::NomExportPropose(node->Data.fichier);
    const auto fichier = Interaction().ChooseFile(choix);
    if (!fichier) {
        return;
    }
    node->Data.Provider->FileToDiskFile(node->Data.fichier, *fichier);
    // Recorded after the file is written, so a cancel or an exception during the copy keeps the
    // previous default folder.
    FBase->Fichiers().SetCheminExportDefault(DossierDe(*fichier));
}

void TCadreTreeReport::ActionImporterExecute()
{
    ReportNode* node = Selection();
    if (node == nullptr || !Droit("ActionImporterExecute", data::TDroitAdmin::daModificationEtat)) {
        return;
    }
    ReportNode& dossier = Dossier(*node);
    foundation::FileChoiceRequest choix;
    choix.mode = foundation::FileChoiceRequest::Mode::Open;
    choix.title = "Importer  (le format de l'état)";
    choix.filter = "Etat|*.fr3|Tous les fichiers|*";
    choix.initialFolder = FBase->Fichiers().CheminImportDefault();
    const auto fichier = Interaction().ChooseFile(choix);
    if (!fichier) {
        return;
    }
    foundation::TFileProvider& provider = *dossier.Data.Provider;
    provider.SetCurrentDir(dossier.Data.fichier);
    const std::string nom = std::filesystem::path(*fichier).filename().string();
    // The name comes from the disk file and did not pass through DemandeNom, so the same validity
    // test is made here, with the same message. The user cannot correct it: the import ends with
    // EAbort.
    if (!session::NomEtatValide(provider, nom)) {
        Erreur(FBase->GetParametreBaseParametrage("ArbreEtat", "QueryReportName_Erreur_IF"));
        throw foundation::EAbort();
    }
    // The whole file is read before the overwrite question and before the store is written. An
    // exception while reading therefore leaves an existing report of that name as it was.
    const std::string contenu = session::LitEtatDisque(*fichier);
    const std::string destination = provider.ExpandFileName(nom);
    if (provider.FileExists(destination) || provider.DirectoryExists(nom)) {
        const std::string question =
            FBase->GetParametreBaseParametrage("ArbreEtat", "QueryReportName_Erreur_Exist") +
            " Voulez-vous l'écraser?";
        if (Interaction().MessageDialog({question, foundation::DialogType::Error,
                                         foundation::kButtonsYesNo}) != foundation::Answer::Yes) {
            Interaction().ShowMessage("Opération annulée");
            throw foundation::EAbort();
        }
    }
    std::istringstream flux(contenu);
    provider.FileFromStream(destination, flux);
    FBase->Fichiers().SetCheminImportDefault(DossierDe(*fichier));
    RafraichitNoeud(&dossier, destination);
}

void TCadreTreeReport::ActionExportCSVExecute()
{
    ReportNode* node = Selection();
    if (node == nullptr || node->Data.TypeData != TReportTypeData::rtFichier ||
        !Droit("ActionExportCSVExecute", data::TDroitAdmin::daExportData)) {
        return;
    }
    auto& report = FBase->Etats().Report();
    // The count of exports belongs to a loaded report, so the selected one is loaded into the
    // base's report object first, replacing what was there.
    report.LoadFromFileProvider(node->Data.Provider, node->Data.TemplateProvider, true, node->Data.fichier);
    const int nombre = report.CountExportCSV();
    if (nombre == 0) {
        return;
    }
    foundation::FileChoiceRequest choix;
    choix.initialFolder = FBase->Fichiers().CheminExportDefault();
    // One export asks for a file name, several ask for a folder. For a report file "Balance.fr3"
    // with a single export, the name proposed is "Balance.csv".
    if (nombre == 1) {
        choix.mode = foundation::FileChoiceRequest::Mode::Save;
        choix.title = "Exporter les données";
        choix.filter = "Fichier CSV|*.csv";
        choix.defaultName =
            std::filesystem::path(report.FileName()).replace_extension(".csv").filename().string();
    } else {
        choix.mode = foundation::FileChoiceRequest::Mode::Folder;
        choix.title = "Choisir le dossier où exporter les données";
    }
    const auto choisi = Interaction().ChooseFile(choix);
    if (!choisi) {
        return;
    }
    std::filesystem::path cible(*choisi);
    // A name typed without extension gets one: "ventes" becomes "ventes.csv", while "ventes.txt"
    // is kept. A folder is left alone, since it is chosen for several exports.
    if (nombre == 1 && cible.extension().empty()) {
        cible += ".csv";
    }
    // The folder remembered is the parent of the chosen file, or the chosen folder itself.
    // ExportCSV then receives a file path in the first case and a folder in the second.
    FBase->Fichiers().SetCheminExportDefault(nombre == 1 ? cible.parent_path().string() : cible.string());
    report.ExportCSV(cible.string());
}

// ---- the folder and the support tools ----------------------------------------------------------

void TCadreTreeReport::actOpenFolderExecute()
{
    const ReportNode* node = Selection();
    // the user's own folder, opened by the desktop's file manager: a folder name is never a command
    if (node != nullptr && node->Data.TypeData == TReportTypeData::rtRacine && FRacineMesEtat != nullptr &&
        node->Data.Provider == FRacineMesEtat) {
        Interaction().OpenUrl(node->Data.fichier);
    }
}

void TCadreTreeReport::ActionGestionArdelaExecute()
{
    ReportNode* node = Selection();
    // The tool works on a record of the server's store, so the node must belong to that store and
    // have a positive ID. The connection and the base are tested here because both are
    // dereferenced below.
    if (node == nullptr || fFRacineEtatDefautServeur == nullptr ||
        node->Data.Provider != fFRacineEtatDefautServeur || node->Data.ID <= 0 ||
        fFRacineEtatDefautServeur->Connection() == nullptr || FBase == nullptr) {
        Interaction().ShowMessage("Non disponible");
        return;
    }
    // Copied because the reload replaces the nodes; after it, this name is what finds the entry
    // again.
    const std::string fichier = node->Data.fichier;
    TCadreInformationEtat::Execute(this, *fFRacineEtatDefautServeur->Connection(),
                                   FBase->Etats().ModeDeveloppeurEcranEtat(), node->Data.ID);
    RechargeRacine(*node);
    SelectionNode(fichier, true);
}

void TCadreTreeReport::ActionEffaceEtatByIDExecute()
{
    if (fFRacineEtatDefautServeur == nullptr || fFRacineEtatDefautServeur->Connection() == nullptr) {
        Interaction().ShowMessage("Non disponible");
        return;
    }
    const auto texte = Interaction().InputBox({"Effacement d'un état par ID", "Saisissez l'ID", ""});
    if (!texte) {
        return;
    }
    const auto id = session::LitIDEtat(*texte);
    if (!id) {
        Interaction().ShowMessage("\"" + *texte + "\" n'est pas l'ID d'un état");
        return;
    }
    auto* rest = fFRacineEtatDefautServeur->Connection()->RestClient();
    session::TSQLEtats etat;
    // The record is read before anything is asked: its name goes into the question, and IsFichier
    // decides both the warning about the contents and the way of deleting.
    if (rest == nullptr || !rest->Retrieve(*id, etat)) {
        Interaction().ShowMessage("Etat non trouvé");
        return;
    }
    const std::string question = "Voulez-vous effacer l'état ID=" + std::to_string(*id) +
                                 "\nNom = " + etat.Nom + "\n" +
                                 (etat.IsFichier ? "" : "et TOUT ce qu'il contient ?\n");
    if (Interaction().MessageDialog({question,
                                     foundation::DialogType::Confirmation,
                                     {foundation::Button::Ok, foundation::Button::Cancel}}) !=
        foundation::Answer::Ok) {
        return;
    }
    // through the store: a folder goes with what it holds, and only the server's operator writes
    auto& serveur = *fFRacineEtatDefautServeur;
    // The record's name is used from the top of the store, so the current folder left by an
    // earlier operation must not apply.
    serveur.SetCurrentDir({});
    const bool fait = etat.IsFichier ? serveur.DeleteFile(etat.Nom) : serveur.RemoveDir(etat.Nom, true);
    Interaction().ShowMessage(fait ? "Fait" : "Erreur");
    // The reload follows a failure as well as a success, so the tree shows what the server holds
    // now in either case.
    if (FRootEtatBDDDefaut != nullptr) {
        RechargeRacine(*FRootEtatBDDDefaut);
    }
}

} // namespace ardela::ui
