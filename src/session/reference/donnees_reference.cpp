/*
 * Finds the data folders shipped with the program and builds a new local reference base from one
 * of them, under a provisional name until it is complete.
 */
#include "session/reference/donnees_reference.h"

#include "data/connection/qd_connection.h"
#include "foundation/core/scope_guard.h"
#include "foundation/platform/program_folders.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/table_transfer.h"

#include <filesystem>

namespace ardela::session {

std::string DossierDonneesLivrees(const std::string& Nom)
{
    const std::filesystem::path installe =
        std::filesystem::path(foundation::DossierProgramme()) / "data" / Nom;
    std::error_code erreur;
    // Without the test for empty, the path would become relative and a "data" folder of the
    // current directory could be taken.
    if (!foundation::DossierProgramme().empty() && std::filesystem::is_directory(installe, erreur)) {
        return foundation::AvecSeparateurFinal(installe.string());
    }
    return foundation::AvecSeparateurFinal((std::filesystem::path(ARDELA_SOURCE_DATA) / Nom).string());
}

std::string DossierDonneesReference()
{
    return DossierDonneesLivrees("reference");
}

void CreeBaseParametrage(const std::string& fichier, const std::string& dossier)
{
    std::error_code erreur;
    if (std::filesystem::exists(fichier, erreur)) {
        throw ETableTransfer("La base de paramétrage " + fichier + " existe déjà");
    }
    if (!std::filesystem::is_directory(dossier, erreur)) {
        throw ETableTransfer("Le répertoire des données de paramétrage " + dossier + " est introuvable");
    }
    const std::string provisoire = fichier + ".creation";
    // An earlier run that was cut short may have left this file, and its rows would mix with the
    // new ones.
    std::filesystem::remove(provisoire, erreur);
    {
        // Declared before the connection, so on an exception the connection is destroyed first and
        // the file is removed after it.
        foundation::ScopeGuard annule([&] { std::filesystem::remove(provisoire, erreur); });
        auto connexion = data::TQDConnection::CreateLocal(provisoire);
        connexion->Model = CreateModelBaseParametrage("BP");
        connexion->Connect();
        ImportTablesDepuisRepertoire(*connexion, dossier, true);
        // Closes the file before the rename, which Windows refuses on a file still open.
        connexion->Disconnect();
        std::filesystem::rename(provisoire, fichier);
        annule.Dismiss();
    }
}

} // namespace ardela::session
