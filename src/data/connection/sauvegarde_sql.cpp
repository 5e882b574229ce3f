/*
 * Saves a base as an archive of SQL scripts and rebuilds it from one. Sauvegarde dumps the
 * scripts, marks them as UTF-8 and lets the parent class store them; Restaure has the parent class
 * extract them, then RestoreFromSQL runs them in a scratch base that takes the place of the real
 * one. Both work inside DansDossierTemporaire, which points the archive's directory to a temporary
 * folder for that time, and both count two steps on FProgressSQL. A connection must be set before
 * either is called.
 */
#include "data/connection/sauvegarde_sql.h"

#include "data/connection/qd_connection.h"
#include "data/files/restauration_sql.h"
#include "foundation/files/file_util.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace ardela::data {

namespace {

namespace fs = std::filesystem;

// InformationEntete writes this section, key and value and isValideFile compares them, so changing
// one makes existing archives fail the check.
constexpr char kSectionInformation[] = "INFORMATION";
constexpr char kCleType[] = "typeSauvegarde";
constexpr char kTypeSQL[] = "SQL";
const std::string kMarqueUtf8 = "\xEF\xBB\xBF";

// The scripts directly in the folder, by name without regard to case: a table's script name
// decides its place.
std::vector<std::string> ScriptsTries(const std::string& dossier)
{
    std::vector<std::string> noms;
    foundation::ListeFichiers(dossier, "*.sql", static_cast<unsigned>(foundation::TTypeFichier::Normal),
                              noms);
    // Comparing in upper case puts "article.sql" before "Zone.sql", where a plain byte comparison
    // would put the capital Z first.
    std::sort(noms.begin(), noms.end(), [](const std::string& a, const std::string& b) {
        return foundation::Majuscule(a) < foundation::Majuscule(b);
    });
    return noms;
}

// The dump writes the base's UTF-8 text without a byte-order mark, which the script readers
// take for the ANSI of older scripts: with the mark, every accent comes back as it was.
void MarqueUtf8(const std::string& script)
{
    std::ifstream in(script, std::ios::binary);
    std::string debut(kMarqueUtf8.size(), '\0');
    in.read(debut.data(), static_cast<std::streamsize>(debut.size()));
    // A file shorter than the mark fills only part of the buffer; cutting it to the count read
    // keeps the padding zeros out of the rewritten script.
    debut.resize(static_cast<std::size_t>(in.gcount()));
    if (debut == kMarqueUtf8) {
        return;
    }
    foundation::EcritFichierSur(
        script,
        [&](std::ostream& out) {
            // The bytes read for the test are no longer ahead in the input, so they are written
            // back after the mark, before the rest. The input is still being read here, so the
            // script must stay readable until this function returns.
            out << kMarqueUtf8 << debut;
            // Inserting a stream buffer that yields no character sets the fail state of the
            // output, so a script with nothing left is not copied this way.
            if (in.peek() != std::char_traits<char>::eof()) {
                out << in.rdbuf();
            }
        },
        0600);
}

} // namespace

// The two steps are dump and compression for a backup, extraction and running the scripts for a
// restore.
TSauvegardeSQL::TSauvegardeSQL() : FProgressSQL(std::make_unique<foundation::TProgress>(2))
{
    // The archive's own steps show as the current step of the backup's two.
    SetProgressHandler([this](int position, int maximum, const std::string& msg) {
        FProgressSQL->SubProgressEvent(position, maximum, msg);
    });
}

TSauvegardeSQL::~TSauvegardeSQL() = default;

void TSauvegardeSQL::SetOnAvancementGlobal(foundation::TProgressEvent handler)
{
    FOnAvancementSQL = std::move(handler);
    // The member is passed on because the parameter has just been moved from.
    FProgressSQL->SetOnProgress(FOnAvancementSQL);
}

void TSauvegardeSQL::InformationEntete()
{
    TVortanSauvegarde::InformationEntete();
    BFEntete().WriteString(kSectionInformation, kCleType, kTypeSQL);
}

// Returns the answer of the work. Calls must not be nested: the folder's path is kept in the
// single FTempDir, which an inner call would overwrite and then clear.
bool TSauvegardeSQL::DansDossierTemporaire(const std::function<bool()>& travail)
{
    FTempDir = foundation::CreeRepertoireTemporaire();
    const std::string dossier = Directorie();
    // The destructor undoes the change on a normal return and on an exception alike. The directory
    // is put back before the folder is removed, and the error code keeps a failed removal from
    // throwing out of the destructor.
    struct Nettoyage {
        TSauvegardeSQL& self;
        std::string dossier;
        ~Nettoyage()
        {
            self.SetDirectorie(dossier);
            std::error_code ignore;
            fs::remove_all(self.FTempDir, ignore);
            self.FTempDir.clear();
        }
    } nettoyage{*this, dossier};
    // Starts again from 0 of 2, so that one object can run several backups or restores.
    FProgressSQL->SetValues(0, 2, "");
    SetDirectorie(FTempDir);
    return travail();
}

bool TSauvegardeSQL::Sauvegarde(bool aWriteGeneriqueBF)
{
    if (FConnection == nullptr) {
        throw foundation::TVortanSauvegardeException("TSauvegardeSQL.Sauvegarde : aucune connexion", 0);
    }
    return DansDossierTemporaire([&] {
        // These options are set on the connection's own DumpSQL and are not put back afterwards.
        FConnection->DumpSQL.ManyFiles = true;
        FConnection->DumpSQL.MaxInsert = 10000;
        FConnection->DumpAllToSQL(TempDir(), nullptr);
        std::vector<std::string> scripts;
        foundation::RechercheFichiers(TempDir(), "*.sql", scripts);
        for (const auto& script : scripts) {
            MarqueUtf8(script);
        }
        // The list is filled before BeforeCompress runs, so the handler sees the dumped scripts
        // and can add, remove or rename entries. It must leave a list in place, as the code below
        // dereferences it.
        Liste() = std::move(scripts);
        FProgressSQL->Next();
        if (BeforeCompress) {
            BeforeCompress(*this);
        }
        auto& liste = *Liste();
        // Entries whose file does not exist, for instance after the handler deleted it, are
        // dropped before storing. An entry may have the form "path=text": for "a.sql=b.sql" only
        // "a.sql" is looked for on disk.
        liste.erase(std::remove_if(liste.begin(), liste.end(),
                                   [](const std::string& ligne) {
                                       const auto egal = ligne.find('=');
                                       return !fs::exists(egal == std::string::npos ? ligne
                                                                                    : ligne.substr(0, egal));
                                   }),
                    liste.end());
        const bool fait = TVortanSauvegarde::Sauvegarde(aWriteGeneriqueBF);
        FProgressSQL->Next();
        return fait;
    });
}

bool TSauvegardeSQL::Restaure(int Version, std::vector<std::string>* Info)
{
    if (!fs::is_regular_file(FichierCompresse())) {
        throw foundation::TVortanSauvegardeException(
            "Le fichier \"" + FichierCompresse() + "\" n'existe pas.", 0);
    }
    return DansDossierTemporaire([&] {
        // Extraction gets no error list, so Info receives only the faults of the scripts.
        const bool extrait = TVortanSauvegarde::Restaure(Version, nullptr);
        FProgressSQL->Next();
        // Scripts are not run when the extraction failed; the step is counted all the same.
        const bool fait = extrait && RestoreFromSQL(Info);
        FProgressSQL->Next();
        return fait;
    });
}

// Reads the scripts from TempDir(), which is set only while DansDossierTemporaire runs. A failing
// script gives false with Info and an exception without it.
bool TSauvegardeSQL::RestoreFromSQL(std::vector<std::string>* Info)
{
    // The cast gives null both for a connection never set and for one of another class, and both
    // raise the same error.
    auto* connection = dynamic_cast<TQDConnection*>(FConnection);
    if (connection == nullptr) {
        throw foundation::TVortanSauvegardeException("TSauvegardeSQL.RestoreFromSQL : aucune connexion", 0);
    }
    // The scripts come from a file: they rebuild a scratch base beside the connection's one,
    // which replaces it only once they all ran, so a hostile or broken backup changes nothing.
    if (connection->QDProtocol() != TProtocol::SynopseLocal) {
        throw foundation::TVortanSauvegardeException("Une sauvegarde ne se restaure que dans une base locale",
                                                     0);
    }
    const auto scripts = ScriptsTries(TempDir());
    auto etapes = foundation::TProgress::CreateSubProgress(FProgressSQL.get(),
                                                           static_cast<std::uint32_t>(scripts.size()), "");
    bool tout = true;
    // With an error list every script is still run, so that the list names each one at fault.
    RestoreScratchBase base(connection->DataBase);
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        try {
            base.ExecuteScript((fs::path(TempDir()) / scripts[i]).string());
        } catch (const std::exception& e) {
            // Without a list the first failing script ends the restore. The connection has not
            // been closed yet at this point.
            if (Info == nullptr) {
                throw foundation::TVortanSauvegardeException(scripts[i] + " invalid", 0);
            }
            // Each failure adds four entries: an empty one, the script's name, the message and
            // another empty one.
            Info->emplace_back();
            Info->push_back("ERREUR lors de la restauration de la table \"" + scripts[i] +
                            "\" (\"TSauvegardeSQL.RestoreFromSQL\")");
            Info->push_back(std::string("  Message d'erreur : \"") + e.what() + "\"");
            Info->emplace_back();
            tout = false;
        }
        // Reached after a listed failure too, so the progress still ends at the number of scripts.
        etapes->SetPosition(static_cast<std::uint32_t>(i + 1));
    }
    // A partial restore is never kept: the scratch base goes, the base stays as it was.
    if (!tout) {
        return false;
    }
    // The base is closed while its file is replaced, then opened again on the new one.
    const auto model = connection->Model;
    connection->Disconnect();
    // The model was kept before Disconnect and is set again before Connect, so the reopened
    // connection works with the same one.
    const auto reouvre = [&] {
        connection->Model = model;
        connection->Connect();
    };
    // When the replacement fails, the connection is opened again before the error goes on to the
    // caller. The call after a success stays outside the try, so a failing Connect there is not
    // taken for a failed replacement and tried twice.
    try {
        base.Valide();
    } catch (...) {
        reouvre();
        throw;
    }
    reouvre();
    return tout;
}

bool TSauvegardeSQL::isValideFile()
{
    // The parent's check comes first; the header is consulted only for an archive it accepts.
    return TVortanSauvegarde::isValideFile() &&
           BFEntete().ReadString(kSectionInformation, kCleType, "") == kTypeSQL;
}

bool TSauvegardeSQL::InfoSauvegardeSQL(const std::string& FileName, std::string& NomBase, int& Version)
{
    // Reset first, so a false answer leaves an empty name and version 0 rather than the caller's
    // old values.
    NomBase.clear();
    Version = 0;
    TSauvegardeSQL archive;
    archive.SetFichierCompresse(FileName);
    if (!archive.isValideFile()) {
        return false;
    }
    NomBase = archive.BFEntete().ReadString(kSectionInformation, "Base", "");
    Version = archive.BFEntete().ReadInteger(kSectionInformation, "VersionSauvegarde", 0);
    return true;
}

bool TSauvegardeSQL::EnteteSauvegardeSQL(const std::string& FileName,
                                         std::unique_ptr<foundation::TBloqueFile>& Header,
                                         bool EvenWhenInvalid)
{
    // The caller's former document is replaced in each case; for a refused file without
    // EvenWhenInvalid, the new one stays as constructed.
    Header = std::make_unique<foundation::TBloqueFile>();
    TSauvegardeSQL archive;
    archive.SetFichierCompresse(FileName);
    const bool valide = archive.isValideFile();
    if (valide || EvenWhenInvalid) {
        // The header is carried over as text because the local archive is destroyed on return.
        Header->SetText(archive.BFEntete().Text());
    }
    return valide;
}

} // namespace ardela::data
