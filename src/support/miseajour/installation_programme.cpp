/*
 * Decides whether the program may replace itself, and carries a new version through its swap by
 * renames within one folder. InstalleNouveauProgramme parks the checked file and its signature,
 * EchangeProgramme checks that signature again and takes the program's name, and NettoieMiseAJour
 * clears what is left. The steps share no memory, only the file names in the folder.
 */
#include "support/miseajour/installation_programme.h"

#include "support/miseajour/telechargement.h"

#include <array>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace ardela::support {

namespace fs = std::filesystem;

namespace {

bool SousDossierSysteme(const fs::path& dossier)
{
    static constexpr std::array<std::string_view, 6> kSysteme = {"/usr", "/bin", "/sbin",
                                                                 "/lib", "/opt", "/snap"};
    const std::string chemin = dossier.lexically_normal().string();
    for (const auto racine : kSysteme) {
        // The character after the prefix must be a slash: "/usr/lib/x" matches "/usr", "/usrdata"
        // does not.
        if (chemin == racine || (chemin.starts_with(racine) && chemin[racine.size()] == '/')) {
            return true;
        }
    }
    return false;
}

} // namespace

TModeInstallation ModeInstallation(const fs::path& dossierProgramme)
{
    std::error_code erreur;
    // Links are resolved first, so a link in a home folder that leads into /opt counts as /opt.
    const fs::path reel = fs::weakly_canonical(dossierProgramme, erreur);
    const fs::path& dossier = erreur ? dossierProgramme : reel;
    if (SousDossierSysteme(dossier) || ::access(dossier.c_str(), W_OK) != 0) {
        return TModeInstallation::miPaquet;
    }
    return TModeInstallation::miAutonome;
}

fs::path InstalleNouveauProgramme(const fs::path& verifie, const fs::path& dossierProgramme)
{
    const fs::path nouveau = dossierProgramme / kNomNouveauProgramme;
    // The signature moves first: if the second rename fails, an older waiting program stands
    // beside a signature that is not its own, and EchangeProgramme refuses it.
    fs::rename(CheminSignature(verifie), CheminSignature(nouveau));
    fs::rename(verifie, nouveau);
    return nouveau;
}

fs::path EchangeProgramme(const fs::path& soi)
{
    if (soi.filename() != kNomNouveauProgramme) {
        throw ETelechargement("Ce programme n'est pas une nouvelle version en attente : \"" + soi.string() +
                              "\"");
    }
    // the file that takes the program's name is the one checked here, not one checked earlier
    if (!SignatureEditeurValide(soi)) {
        throw ETelechargement("La nouvelle version \"" + soi.string() +
                              "\" n'est pas signée par l'éditeur : la version installée est gardée");
    }
    const fs::path programme = soi.parent_path() / kNomProgramme;
    // Only the program is renamed; its signature keeps the waiting name until NettoieMiseAJour.
    fs::rename(soi, programme);
    return programme;
}

void NettoieMiseAJour(const fs::path& dossierProgramme)
{
    // Errors are dropped: a leftover that is absent or cannot be removed must not stop the start.
    std::error_code erreur;
    fs::remove(CheminSignature(dossierProgramme / kNomNouveauProgramme), erreur);
    fs::remove(dossierProgramme / kNomNouveauProgramme, erreur);
}

} // namespace ardela::support
