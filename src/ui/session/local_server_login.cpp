/*
 * Opens a session on the local server, creating the server with its first user when there is none,
 * and replaces a forgotten password with the help of a rescue code. Giving up at a prompt returns
 * a null session or false without a message. The code returned by Create or RecupereMotDePasse is
 * shown at once, because nothing here keeps it.
 */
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
    // The folder and the file name are simply joined, so the folder must already end with a
    // separator.
    const std::string fichier = session::DossierDonneesReference() + kPlanOfficiel;
    if (!std::filesystem::is_regular_file(fichier)) {
        throw session::ELocalServer(
            "Les données de référence du programme (data/reference) sont introuvables");
    }
    return fichier;
}

void AfficheCodeSecours(const std::string& logon, const std::string& code)
{
    foundation::Interaction().ShowMessage(
        "Code de secours de \"" + logon + "\" :\r\r    " + code +
        "\r\rNotez-le et gardez-le en lieu sûr : il ne sera plus affiché.\rSi vous oubliez votre mot de "
        "passe, le lien \"Mot de passe oublié\" vous le demandera pour en choisir un nouveau.");
}

} // namespace

std::unique_ptr<data::TQDSession> LocalServerSession(const std::string& name, const std::string& logon,
                                                     const std::string& password)
{
    const session::LocalServer server(session::LocalServer::DefaultFolder());
    if (server.Exists()) {
        // Runs at each connection to an existing server, before the session is opened, and not
        // just at creation.
        server.Install();
        return server.Session(name, logon, password);
    }
    try {
        // Tested before the confirmation prompt, so a password that breaks the rule is refused
        // without being typed again.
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
    // An absent answer means the person gave up; an empty one is still an answer and goes on to
    // the comparison.
    if (!confirmation) {
        return nullptr;
    }
    if (*confirmation != password) {
        foundation::Interaction().ShowMessage("Les deux mots de passe ne sont pas identiques");
        return nullptr;
    }
    // The innermost call runs first: if the reference file is missing, PlanOfficielLivre raises
    // and Create is not called. The code is shown before the session is opened, so a failure to
    // open it does not lose the code.
    AfficheCodeSecours(logon, server.Create(logon, password, PlanOfficielLivre()));
    return server.Session(name, logon, password);
}

// Returns true only once the password is changed. It opens no session: the person then connects
// through LocalServerSession with the new password.
bool RecuperationServeurLocal(const std::string& logon)
{
    const session::LocalServer server(session::LocalServer::DefaultFolder());
    auto& interaction = foundation::Interaction();
    if (!server.Exists()) {
        interaction.ShowMessage(
            "Le serveur local n'est pas encore créé : il le sera à la première connexion.");
        return false;
    }
    if (logon.empty()) {
        interaction.ShowMessage("Tapez d'abord votre identifiant.");
        return false;
    }
    const auto code =
        interaction.InputBox({"Mot de passe oublié",
                              "Code de secours de \"" + logon + "\" (donné à la création du serveur local) :",
                              {},
                              true});
    if (!code) {
        return false;
    }
    const auto password = interaction.InputBox(
        {"Mot de passe oublié",
         "Nouveau mot de passe (au moins " + std::to_string(session::kLongueurMotDePasse) + " caractères) :",
         {},
         true});
    if (!password) {
        return false;
    }
    const auto confirmation =
        interaction.InputBox({"Mot de passe oublié", "Retapez le nouveau mot de passe :", {}, true});
    if (!confirmation) {
        return false;
    }
    // Compared before the server is called, so a typing mistake leaves the current password and
    // rescue code untouched.
    if (*confirmation != *password) {
        interaction.ShowMessage("Les deux mots de passe ne sont pas identiques");
        return false;
    }
    try {
        // The minimum length is only announced in the prompt above; a refusal by the server
        // arrives as ELocalServer and is shown, with false returned. On success the code it
        // returns is displayed before the final message.
        AfficheCodeSecours(logon, server.RecupereMotDePasse(logon, *code, *password));
    } catch (const session::ELocalServer& e) {
        interaction.ShowMessage(std::string(e.what()) + ".");
        return false;
    }
    interaction.ShowMessage("Votre mot de passe est changé : connectez-vous avec lui.");
    return true;
}

} // namespace ardela::ui
