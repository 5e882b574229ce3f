// The files of the open base and its queries from the reference base: the cached sectioned
// documents of the base's file store with the user's copies laid over them, the user's own
// file store, the folders the user last chose on each computer, the user's report templates on
// disk and the named queries of the reference base run on this base.
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_file_provider.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/files/record_fichier_texte.h"
#include "foundation/files/disk_file_provider.h"
#include "foundation/files/file_util.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/program_folders.h"
#include "foundation/platform/raccourci.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/string_lines.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_codec.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/reference_tables.h"
#include "session/reference/table_transfer.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace ardela::session {

namespace {

constexpr const char* kTableFichiers = "fichiertexte";

foundation::TLogScope Trace(const std::string& operation)
{
    return {foundation::TArdelaLogManager::Instance(), "TBase." + operation};
}

// The document of a file of the store; empty when the file is missing.
void AjouteFichier(foundation::TBloqueFile& document, foundation::TFileProvider& fichiers,
                   const std::string& FileName)
{
    std::stringstream contenu;
    // The content is appended to what the document already holds, which lets Bloquefile call this
    // twice on one document. A missing file adds nothing.
    if (fichiers.FileToStream(FileName, contenu)) {
        document.AppendFromStream(contenu);
    }
}

} // namespace

// Returns a document owned by the cache. The map holds pointers, so adding other entries does not
// move it, and the reference stays good until LibereBloquefile drops the entry. A cached document
// is not read again, and a missing file is cached too, as an empty document.
foundation::TBloqueFile& TBase::Bloquefile(const std::string& FileName, bool isUserFile)
{
    auto& fichiers = d_->FConnexion->FileProvider();
    // An administrator gets the base's own document even when isUserFile is true.
    const bool avecCopieUtilisateur = isUserFile && !UserIsAdmin();
    // the user's copy changes the document: the two forms are two entries
    const std::string cle =
        foundation::Minuscule(fichiers.CurrentDir() + FileName) + (avecCopieUtilisateur ? "\n+user" : "");
    // The key includes the current folder because the same relative name means another file
    // elsewhere. With folder "Etats/" and file "Menu.txt" the keys are "etats/menu.txt" and, with
    // the user's copy, the same text followed by a newline and "+user".
    const auto found = d_->FBloqueFiles.find(cle);
    if (found != d_->FBloqueFiles.end()) {
        return *found->second;
    }
    auto document = std::make_unique<foundation::TBloqueFile>();
    // The base's file goes in first and the user's copy second; swapping them would lay the base's
    // version over the user's.
    AjouteFichier(*document, fichiers, FileName);
    if (avecCopieUtilisateur) {
        AjouteFichier(*document, UserFile(), FileName);
    }
    return *d_->FBloqueFiles.emplace(cle, std::move(document)).first->second;
}

void TBase::LibereBloquefile(const foundation::TBloqueFile& Document)
{
    // The document is found by its address, not by its content, so it must be the very object that
    // Bloquefile returned. Any other object is ignored; after the erase the caller's reference is
    // dead.
    const auto found = std::find_if(d_->FBloqueFiles.begin(), d_->FBloqueFiles.end(),
                                    [&](const auto& entree) { return entree.second.get() == &Document; });
    if (found != d_->FBloqueFiles.end()) {
        d_->FBloqueFiles.erase(found);
    }
}

data::TQDFileProvider& TBase::UserFile()
{
    if (!d_->FUserFile) {
        // A separate provider has its own current folder, so moving it to the user's folder leaves
        // the connection's provider where it was.
        auto fichiers = std::make_shared<data::TQDFileProvider>(*d_->FConnexion, kTableFichiers);
        const std::string dossier = "USERS/" + d_->FConnexion->User;
        fichiers->CreateDir(dossier);
        fichiers->SetCurrentDir(dossier);
        // Stored last: if creating or entering the folder throws, FUserFile stays null and the
        // next call starts over.
        d_->FUserFile = std::move(fichiers);
    }
    return *d_->FUserFile;
}

bool TBase::LoadFromFile(std::vector<std::string>& StringList, const std::string& Fichier)
{
    // Cleared before the read, so a missing file gives false and an empty list, not the caller's
    // old lines. An existing but empty file still gives true.
    StringList.clear();
    std::stringstream contenu;
    if (!d_->FConnexion->FileProvider().FileToStream(Fichier, contenu)) {
        return false;
    }
    StringList = foundation::TextToLines(contenu.str());
    return true;
}

std::string TBase::FichierDefaut(const std::string& Nom)
{
    const auto* user = Utilisateur();
    if (user == nullptr) {
        throw EBase("Aucun utilisateur n'est connecté à la base " + d_->FNomBase);
    }
    // The path holds both the user and the machine, so each pair keeps its own choice. Logon "u1"
    // on machine "M1" gives "/USER/u1/M1/CheminExport" for the export folder.
    return "/USER/" + user->LogonName + "/" + SIDMachine(d_->fichierMachine_) + "/" + Nom;
}

std::string TBase::LitCheminDefaut(const std::string& Nom)
{
    const std::string chemin = data::TSQLFichierTexte::GetTexte(RestClient(), FichierDefaut(Nom));
    // An empty text counts as no choice and gives the desktop folder.
    return chemin.empty() ? foundation::DossierBureau() : chemin;
}

void TBase::EcritCheminDefaut(const std::string& Nom, const std::string& value)
{
    data::TSQLFichierTexte::SetTexte(RestClient(), FichierDefaut(Nom), value);
}

std::string TBase::CheminExportDefault()
{
    return LitCheminDefaut("CheminExport");
}

void TBase::SetCheminExportDefault(const std::string& value)
{
    EcritCheminDefaut("CheminExport", value);
}

std::string TBase::CheminImportDefault()
{
    return LitCheminDefaut("CheminImport");
}

void TBase::SetCheminImportDefault(const std::string& value)
{
    EcritCheminDefaut("CheminImport", value);
}

std::string TBase::CheminRequeteSQLDefault()
{
    // The stored name is "CheminExportSQL", not the name of the method. The setter below uses the
    // same text; changing one alone would separate what is written from what is read.
    return LitCheminDefaut("CheminExportSQL");
}

void TBase::SetCheminRequeteSQLDefault(const std::string& value)
{
    EcritCheminDefaut("CheminExportSQL", value);
}

// Returns the folder with a closing "/", without creating it. The name is checked before the join,
// because joining an absolute path would discard the user data folder altogether.
std::string TBase::DossierEtatsUtilisateur(const std::string& DBName)
{
    // the name comes from the server: it names one folder of the user data, nothing else
    const bool simple = !DBName.empty() && DBName != "." && DBName != ".." &&
                        DBName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (!simple) {
        throw EBase("Le nom de base \"" + DBName + "\" ne peut pas nommer un dossier");
    }
    return (std::filesystem::path(foundation::DossierUserData()) / "Etats" / DBName).string() + "/";
}

std::unique_ptr<foundation::TDiskFileProvider> TBase::ExtractReportUser()
{
    const std::string dossier = DossierEtatsUtilisateur(d_->FConnexion->DBName());
    // An existing folder is not an error here; a failure to create one throws before a provider is
    // made.
    std::filesystem::create_directories(dossier);
    return std::make_unique<foundation::TDiskFileProvider>(dossier);
}

bool TBase::ScriptAlreadyRun(const std::string& ScriptName)
{
    return InfoConfig().isScriptPasse(ScriptName);
}

void TBase::ScriptStoreRun(const std::string& ScriptName, bool Value)
{
    InfoConfig().setScriptPasse(ScriptName, Value);
}

// Turns a missing client into an exception, so SQLBP and GetTextBP can work with a reference and
// need no null test.
data::TSQLRest& TBase::RestBaseParametrage()
{
    auto* rest = ConnexionBaseParametrage().RestClient();
    if (rest == nullptr) {
        throw EBase("La base de paramétrage n'est pas connectée");
    }
    return *rest;
}

// Fetches the text of a named query from the reference base. The methods below then run that text
// on the open base's connection: Args take part in building the text, while Params are handed over
// with it when it runs.
std::string TBase::SQLBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args)
{
    return TSQLRequetteSQL::GetSQL(RestBaseParametrage(), NomRequette, Args);
}

std::unique_ptr<data::TQDMemoryTable> TBase::CreateMemoryBP(const std::string& NomRequette,
                                                            const std::vector<TArgumentSQL>& Args,
                                                            const std::vector<foundation::Value>& Params)
{
    const auto trace = Trace("CreateMemoryBP");
    return d_->FConnexion->CreateMemory(SQLBP(NomRequette, Args), Params);
}

std::unique_ptr<data::TQDCustomDataSet> TBase::CreateQueryBP(const std::string& NomRequette,
                                                             const std::vector<TArgumentSQL>& Args,
                                                             const std::vector<foundation::Value>& Params)
{
    const auto trace = Trace("CreateQueryBP");
    return d_->FConnexion->CreateDatasetQuery(SQLBP(NomRequette, Args), Params);
}

std::unique_ptr<data::TQDVue> TBase::CreateViewBP(const std::string& NomRequette,
                                                  const std::vector<TArgumentSQL>& Args,
                                                  const std::vector<foundation::Value>& Params)
{
    return data::CreateView(*d_->FConnexion, SQLBP(NomRequette, Args), Params);
}

foundation::Value TBase::ValueFromSQLBP(const std::string& NomRequette, const std::vector<TArgumentSQL>& Args,
                                        const std::vector<foundation::Value>& Params,
                                        const foundation::Value& Default)
{
    // Logged before the text is fetched, so the log names the query even when the fetch or the run
    // throws. The log manager may be absent, hence the test.
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllInfo, "TBase.ValueFromSQLBP Nom Requete : " + NomRequette);
    }
    return d_->FConnexion->ValueFromSQL(SQLBP(NomRequette, Args), Params, Default);
}

std::string TBase::GetTextBP(const std::string& NomTexte)
{
    // Errors end here as a message to the user, including the exception of a disconnected
    // reference base. The caller gets an empty string and cannot tell it from an empty text.
    try {
        // the reference base keeps its texts in the ANSI code page
        return foundation::Windows1252ToUtf8(
            TSQLFichierTexteBP::GetTexte(RestBaseParametrage(), NomTexte, d_->FTypeBase));
    } catch (const std::exception& e) {
        foundation::Interaction().ShowMessage(e.what());
        return {};
    }
}

} // namespace ardela::session
