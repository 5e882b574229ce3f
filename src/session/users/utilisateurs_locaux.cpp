/*
 * Sends the user administration requests of the open base to its server, each as one JSON body
 * posted through the base's service client. Appelle is the shared path: it builds the text, posts
 * it, wipes it and turns a status other than 200 into EServiceArDeLa. The exported functions
 * choose the service and its fields, and the creation of a user also reads the answer.
 */
#include "session/users/utilisateurs_locaux.h"

#include "session/roles/role_comptable.h"
#include "session/services/client_rest_service_ardela.h"

#include <nlohmann/json.hpp>

namespace ardela::session {

namespace {

// The passwords travel in the body, which no journal keeps.
std::string Appelle(IBaseComptable& base, const std::string& service, const nlohmann::json& corps)
{
    auto& services = base.Services();
    std::string texte = corps.dump();
    const std::string resultat = services.CallPost(service, {}, texte);
    // Wiped before the status is looked at, so a refusal that throws below does not leave the sent
    // text in memory.
    std::fill(texte.begin(), texte.end(), '\0');
    // The code and text are those of the client's last call, so no other call may come between the
    // post and these reads. With code 403 and no text, the message ends in "(403)".
    if (services.LastErrorCode() != 200) {
        const auto& raison = services.LastErrorText();
        throw EServiceArDeLa(raison.empty() ? "Le serveur a refusé la demande (" +
                                                  std::to_string(services.LastErrorCode()) + ")"
                                            : raison);
    }
    return resultat;
}

} // namespace

std::string AjouteUtilisateurLocal(IBaseComptable& base, const std::string& logon,
                                   const std::string& password)
{
    const auto resultat = nlohmann::json::parse(
        Appelle(base, "AjouteUtilisateurLocal", {{"Logon", logon}, {"Password", password}}), nullptr, false);
    // With exceptions off, unreadable JSON gives a value that is not an object and stops at the
    // first test. The key is tested before it is indexed because indexing a const JSON object by a
    // missing key is undefined.
    if (!resultat.is_object() || !resultat.contains("SUID") || !resultat["SUID"].is_string()) {
        throw EServiceArDeLa("Réponse du serveur incorrecte");
    }
    return resultat["SUID"].get<std::string>();
}

void ChangeMotDePasseLocal(IBaseComptable& base, const std::string& logon, const std::string& password)
{
    Appelle(base, "MotDePasseUtilisateurLocal", {{"Logon", logon}, {"Password", password}});
}

void EcritDroitsLocaux(IBaseComptable& base, const std::string& suid, const data::TSQLDroitsSecteur& droits)
{
    // The four masks leave together, so a caller who changes one set of rights must still fill the
    // other three in `droits`.
    Appelle(base, "DroitsUtilisateurLocal",
            {{"SUID", suid},
             {"Secteur", droits.Secteur.value},
             {"Fichier", droits.DroitsFichier.ToMask()},
             {"Compta", droits.DroitsCompta.ToMask()},
             {"Admin", droits.DroitsAdmin.ToMask()},
             {"Specifique", droits.DroitsSpecifique.ToMask()}});
}

} // namespace ardela::session
