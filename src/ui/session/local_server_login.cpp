#include "ui/session/local_server_login.h"

#include "data/connection/qd_session.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/program_folders.h"
#include "session/login/local_server.h"
#include "session/reference/donnees_reference.h"

#include <filesystem>

namespace ardela::ui {

namespace {

constexpr const char* kPlanOfficiel = "PlanOfficielComplet.json";

std::string PlanOfficielLivre()
{
    const std::string fichier = session::DossierDonneesReference() + kPlanOfficiel;
    if (!std::filesystem::is_regular_file(fichier)) {
        throw session::ELocalServer(
            "Les données de référence du programme (data/reference) sont introuvables");
    }
    return fichier;
}

} // namespace

std::unique_ptr<data::TQDSession> LocalServerSession(const std::string& name, const std::string& logon,
                                                     const std::string& password)
{
    const session::LocalServer server(session::LocalServer::DefaultFolder());
    if (server.Exists()) {
        server.Install();
        return server.Session(name, logon, password);
    }
    try {
        session::LocalServer::VerifieMotDePasse(password);
    } catch (const session::ELocalServer& e) {
        foundation::Interaction().ShowMessage(std::string("Création du serveur local : ") + e.what() + ".");
        return nullptr;
    }
    const auto confirmation = foundation::Interaction().InputBox(
        {"Serveur local",
         "Création du serveur local dont \"" + logon +
             "\" sera le premier utilisateur.\rSon mot de passe compte au moins " +
             std::to_string(session::kLongueurMotDePasse) +
             " caractères.\rRetapez le mot de passe pour le confirmer :",
         {},
         true});
    if (!confirmation) {
        return nullptr;
    }
    if (*confirmation != password) {
        foundation::Interaction().ShowMessage("Les deux mots de passe ne sont pas identiques");
        return nullptr;
    }
    server.Create(logon, password, PlanOfficielLivre());
    return server.Session(name, logon, password);
}

} // namespace ardela::ui
