/*
 * Builds the fiscal archive of a base: PDF reports, an SQL dump and the FEC are written to a
 * temporary folder, then zipped. The unsigned form leaves the zip in the caller's folder; the
 * signed form builds it in a second temporary folder and hands it to the server. Inner steps
 * report failure by throwing EArchiveFiscale, and the outer methods turn that into false, with the
 * message in FErreur and in the audit trail. FArchiveFilePath is set only once the zip is closed.
 */
#include "exchange/fec/archive_fiscale.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "exchange/fec/export_fec.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/files/file_provider.h"
#include "foundation/files/zip_archive.h"
#include "foundation/log/ardela_log_manager.h"
#include "session/config/info_config.h"
#include "session/reference/records_reference.h"
#include "session/reference/setting_base.h"
#include "session/reports/code_etat.h"
#include "session/reports/report_base.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_fichiers.h"
#include "session/services/client_rest_service_ardela.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace ardela::exchange {

namespace fs = std::filesystem;

namespace {

// Names the dump's folder and also decides, in Internal_BuildArchive, which zip entries take the
// password.
constexpr const char* kDossierBase = "BaseBrut";
constexpr const char* kDossierFec = "FichierEcritureComptable";

// A new folder that only this user reads (0700), in the system's temporary folder.
fs::path DossierPrive()
{
    // mkdtemp replaces the final X's in place, so the text must be writable, and it holds the real
    // folder name afterwards.
    std::string modele = (fs::temp_directory_path() / "ardela-archive-XXXXXX").string();
    if (::mkdtemp(modele.data()) == nullptr) {
        throw EArchiveFiscale("Impossible de créer le dossier de travail de l'archive fiscale");
    }
    return modele;
}

// The working folder goes with everything in it, whatever happens.
class DossierTravail {
public:
    explicit DossierTravail(fs::path dossier) : dossier_(std::move(dossier))
    {
        std::error_code erreur;
        fs::remove_all(dossier_, erreur);
        fs::create_directories(dossier_);
    }
    ~DossierTravail()
    {
        // The error_code form is needed here: an exception leaving a destructor would end the
        // program.
        std::error_code erreur;
        fs::remove_all(dossier_, erreur);
    }
    // A copy's destructor would delete the folder while the other object still uses it. Declaring
    // this also rules out moves, which is why BuildArchiveSigned holds its folder through a
    // unique_ptr.
    DossierTravail(const DossierTravail&) = delete;
    DossierTravail& operator=(const DossierTravail&) = delete;
    const fs::path& Chemin() const { return dossier_; }

private:
    fs::path dossier_;
};

// A report's name without its folders ("\\" in the store).
std::string SansDossier(const std::string& nom)
{
    // Accepts both separators: "Compta\Bilan" and "Compta/Bilan" give "Bilan", and a name without
    // a folder comes back unchanged.
    const auto fin = nom.find_last_of("\\/");
    return fin == std::string::npos ? nom : nom.substr(fin + 1);
}

std::string DateDuJour(const session::IBaseComptable& base)
{
    return foundation::FormatDateTime("_yyyy-mm-dd", base.Maintenant(), foundation::FrenchFormatSettings());
}

} // namespace

// The date text brings its own leading underscore. Precision stops at the day, so two archives of
// one base made on the same day have the same name.
std::string TArchiveFiscale::NomArchive() const
{
    return "ArchiveFiscale_" + FBase.NomBase() + DateDuJour(FBase) + ".zip";
}

void TArchiveFiscale::Audit(const std::string& erreur)
{
    // Set before the trail is tried, so the caller gets the message even when the trail cannot be
    // written. This method is called from catch blocks, where a new exception would escape methods
    // that promise a bool.
    FErreur = erreur;
    try {
        FBase.PisteAuditDataset().ArchiveFiscal("c", erreur);
    } catch (const std::exception& e) {
        // the build's own failure is what the caller reports; the trail's is kept in the log
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->Log(foundation::TSynLogInfo::sllError,
                     std::string("Archive fiscale : la piste d'audit n'a pas reçu l'échec (") + e.what() +
                         ")");
        }
    }
}

void TArchiveFiscale::GenereEtats(const std::string& ExportDir, foundation::TProgress* Progress)
{
    auto* reference = FBase.BaseParametrageServeur();
    if (reference == nullptr) {
        throw EArchiveFiscale("La base de paramétrage n'est pas connectée");
    }
    // One report that fails throws and so ends the whole archive; none is skipped.
    for (const auto& record : reference->GetEtatsArchiveFiscale()) {
        const auto& etat = static_cast<const session::TSQLEtats&>(*record);
        if (Progress != nullptr) {
            Progress->SetMsg(SansDossier(etat.Nom));
        }
        EnregistreEtatFastReport(ExportDir, "L" + etat.Nom);
    }
}

void TArchiveFiscale::EnregistreEtatFastReport(const std::string& ExportDir, const std::string& NomEtat)
{
    auto& report = FBase.Etats().Report();
    std::string nom = NomEtat;
    // These own what the report is given as raw pointers, so they must live until ExportPDF has
    // returned.
    std::unique_ptr<foundation::TFileProvider> provider;
    std::unique_ptr<foundation::TFileProvider> modeles;
    if (!session::ExpandCodeFileName(FBase.Etats(), nom, provider, modeles)) {
        // NomEtat starts with the one-letter prefix that GenereEtats adds, and the message leaves
        // it out.
        throw EArchiveFiscale("L'état " + NomEtat.substr(NomEtat.empty() ? 0 : 1) + " introuvable.");
    }
    report.LoadFromFileProvider(provider.get(), modeles.get(), true, nom);
    const fs::path pdf = fs::path(ExportDir) / (SansDossier(report.FileName()) + ".pdf");
    report.SetVariableValue("AutoSave", foundation::Value(true));
    fs::create_directories(pdf.parent_path());
    if (!report.ExportPDF(pdf.string(), false)) {
        throw EArchiveFiscale("L'état " + nom + " n'a pas pu être exporté en PDF.");
    }
}

bool TArchiveFiscale::Internal_BuildArchive(const std::string& aArchivePath, const std::string& MotDePasse)
{
    FArchiveFilePath.clear();
    FErreur.clear();
    try {
        if (MotDePasse.size() < kMotDePasseMin) {
            throw EArchiveFiscale("Le mot de passe de l'archive doit comporter au moins " +
                                  std::to_string(kMotDePasseMin) + " caractères");
        }
        // a folder of its own: two archives made at once never share their files
        const DossierTravail temporaire(DossierPrive());
        const DossierTravail dossier(temporaire.Chemin() /
                                     ("ArchiveFiscal_" + FBase.NomBase() + DateDuJour(FBase)));
        // Four steps, one Next after each: reports, dump, FEC, zip. Adding a step means changing
        // this count.
        foundation::TProgress progress(4);
        if (FOnProgress) {
            progress.SetOnProgress(FOnProgress);
        }
        // Reports go to the top of the folder, and the dump and the FEC each to a subfolder, which
        // becomes their path inside the zip.
        GenereEtats(dossier.Chemin().string(), &progress);
        progress.Next();
        FBase.Connection().DumpAllToSQL((dossier.Chemin() / kDossierBase).string() + "/", &progress);
        progress.Next();
        // the archive holds the legal file: a FEC in error fails the archive
        if (!TExportFec::AutoSave(FBase, (dossier.Chemin() / kDossierFec).string() + "/", &progress)) {
            throw EArchiveFiscale("Le FEC de l'exercice n'a pas pu être préparé : vérifiez les écritures "
                                  "(Export comptable au format FEC)");
        }
        progress.Next();
        const fs::path zip = fs::path(aArchivePath) / NomArchive();
        foundation::TZipWriter writer(zip);
        // Takes in whatever the previous steps left in the folder, so the zip itself must be
        // written elsewhere.
        for (const auto& entree : fs::recursive_directory_iterator(dossier.Chemin())) {
            if (!entree.is_regular_file()) {
                continue;
            }
            const std::string nom = fs::relative(entree.path(), dossier.Chemin()).generic_string();
            // Set again for each entry, since the choice depends on its path: one under
            // "BaseBrut/" takes MotDePasse, while the reports and the FEC get an empty one. The
            // "/" keeps a file whose name merely begins with BaseBrut out of the test, and
            // generic_string guarantees that separator.
            writer.SetMotDePasse(nom.starts_with(std::string(kDossierBase) + "/") ? MotDePasse
                                                                                  : std::string());
            writer.AddFile(entree.path(), nom, 6);
        }
        writer.Close();
        progress.Next();
        // Comes after Close, so a failure while the zip is being finished leaves the path empty.
        FArchiveFilePath = zip.string();
        return true;
    } catch (const std::exception& e) {
        // Both temporary folders are already removed here, as leaving the try block destroys their
        // objects.
        Audit(e.what());
        return false;
    }
}

bool TArchiveFiscale::BuildArchiveUnsigned(const std::string& ZipDirectory, const std::string& MotDePasse)
{
    return Internal_BuildArchive(ZipDirectory, MotDePasse);
}

bool TArchiveFiscale::BuildArchiveSigned(const std::string& aEmailDestinataire, const std::string& MotDePasse)
{
    // Declared outside the try block so that the folder, and the zip in it, last until the method
    // returns, past the call to the server.
    std::unique_ptr<DossierTravail> temporaire;
    try {
        temporaire = std::make_unique<DossierTravail>(DossierPrive());
    } catch (const std::exception& e) {
        Audit(e.what());
        return false;
    }
    // The failure is already in the audit trail, so it is not recorded a second time.
    if (!Internal_BuildArchive(temporaire->Chemin().string(), MotDePasse)) {
        return false;
    }
    try {
        const auto& config = FBase.Fichiers().InfoConfig();
        const std::string nom =
            "Archive Fiscale " + config.Base_Titre() + " (" + std::to_string(FBase.AnneeExercice()) + ")";
        if (!FBase.Services().SigneEtEnregistreFichier(FArchiveFilePath, aEmailDestinataire, nom,
                                                       config.Base_SUID(), config.Texte("Structure_SUID"))) {
            // Thrown only to reach the catch below, so that a refusal by the server and an error
            // during the call are recorded the same way.
            throw EArchiveFiscale("Le serveur n'a pas accepté l'archive fiscale");
        }
    } catch (const std::exception& e) {
        // a signing that failed is a failed archive
        Audit(e.what());
        FArchiveFilePath.clear();
        return false;
    }
    FArchiveFilePath.clear(); // gone with the temporary folder
    return true;
}

} // namespace ardela::exchange
