/*
 * Builds the context of a request: who asks, on which base, year and sector, and with what rights.
 * CreateFrom reads the JSON members, looks up the user's row by logon, then loads the rights for
 * that row and sector. CreateBidon gives a context without any database access.
 */
#include "session/users/fw_info.h"

#include <nlohmann/json.hpp>

namespace ardela::session {

namespace {

template <typename T>
void Lire(const nlohmann::json& document, const char* name, T& field)
{
    const auto found = document.find(name);
    // An absent member is accepted and leaves the field's default; a null one is present and fails
    // the type check below.
    if (found == document.end()) {
        return;
    }
    const bool typeAttendu = std::is_same_v<T, std::string> ? found->is_string() : found->is_number_integer();
    if (!typeAttendu) {
        throw ErrorDroits(std::string("Tfw_Info : valeur invalide pour ") + name);
    }
    field = found->get<T>();
}

} // namespace

std::unique_ptr<Tfw_Info> Tfw_Info::CreateFrom(data::TSQLRest& RestBase, const std::string& Json)
{
    // With exceptions turned off, malformed text gives a discarded value, which is no object
    // either, so one test covers both cases.
    const auto document = nlohmann::json::parse(Json, nullptr, false);
    if (!document.is_object()) {
        throw ErrorDroits("Tfw_Info : objet JSON attendu");
    }
    auto info = std::make_unique<Tfw_Info>();
    Lire(document, "SUIDBase", info->SUIDBase);
    Lire(document, "Exercice", info->Exercice);
    Lire(document, "Secteur", info->Secteur);
    Lire(document, "LogonName", info->LogonName);
    Lire(document, "UserSUID", info->UserSUID);
    info->Utilisateur = std::make_unique<data::TSQLUtilisateurBase>();
    if (!RestBase.Retrieve("LogonName=?", {info->LogonName}, *info->Utilisateur)) {
        info->Utilisateur = std::make_unique<data::TSQLUtilisateurBase>();
    }
    // an unknown logon has an empty row, hence no SUID and no rights
    if (!info->Utilisateur->SUID.empty()) {
        // Rights follow the SUID of the row found by logon, not the UserSUID sent in the request.
        const auto droits = DroitsSecteur::GetDroits(RestBase, info->Utilisateur->SUID, info->Secteur);
        info->DroitsFichier = droits.DroitsFichier;
        info->DroitsCompta = droits.DroitsCompta;
        info->DroitsAdmin = droits.DroitsAdmin;
        info->DroitsSpecifique = droits.DroitsSpecifique;
    }
    info->IsVraiUtilisateur = true;
    return info;
}

std::unique_ptr<Tfw_Info> Tfw_Info::CreateBidon()
{
    // Utilisateur stays null and IsVraiUtilisateur false, so code receiving a context must check
    // before using the row.
    auto info = std::make_unique<Tfw_Info>();
    info->LogonName = "admin";
    return info;
}

} // namespace ardela::session
