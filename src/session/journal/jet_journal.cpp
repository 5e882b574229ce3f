/*
 * Writes journal entries for connections, password changes and base backups, and completes entries
 * already written. Each writing method resolves SUIDs to names, builds a JSON detail object and a
 * filter string, then hands both to Log with a numeric code, a detail letter and a French
 * sentence. The environment read by the constructor is shared by the entries that record it.
 * CompleteConnexion works the other way: it reads an entry back and rewrites its JSON.
 */
#include "session/journal/jet_journal.h"

#include "data/model/records_directory.h"
#include "data/stores/sql_rest_local.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <utility>

namespace ardela::session {

namespace {

using nlohmann::ordered_json;

constexpr const char* kUtilisateur = "Utilisateur";
constexpr const char* kBase = "Base";
constexpr const char* kStructure = "Structure";
// Recorded in place of the base SUID when the base is the portal.
constexpr const char* kPortail = "VKR";

std::string Guillemets(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

JetJournal::JetJournal(data::TSQLRest& rest) : rest_(rest)
{
    foundation::GetEnvironnementInfo(Environnement);
}

ordered_json JetJournal::EnvironnementJson() const
{
    const auto& info = Environnement;
    // A braced list whose items are all pairs starting with a string becomes a JSON object, and
    // ordered_json keeps the keys in the order written here.
    return {{"LogicielNom", info.LogicielNom},   {"LogicielVersion", info.LogicielVersion},
            {"Executable", info.Executable},     {"OrdinateurNom", info.OrdinateurNom},
            {"OrdinateurIP", info.OrdinateurIP}, {"CompagnieNom", info.CompagnieNom}};
}

// Gives the SUID and name to record for a base. The portal gives the pair "VKR" and its own SUID,
// with no name lookup; any other base gives its SUID and the name found for it. While PortailSUID
// is empty, no base counts as the portal, not even an empty SUID.
std::pair<std::string, std::string> JetJournal::BaseEnregistree(const std::string& BaseSUID)
{
    if (!PortailSUID.empty() && BaseSUID == PortailSUID) {
        return {kPortail, PortailSUID};
    }
    return {BaseSUID, BaseSUIDToBaseName(BaseSUID)};
}

TID JetJournal::Connexion(const std::string& LogonSUID, const std::string& BaseSUID,
                          const std::string& Client, const std::string& VersionClient, char ForceCode)
{
    const std::string nom = UtilisateurSUIDToUtilisateurName(LogonSUID);
    const auto [baseSUID, baseName] = BaseEnregistree(BaseSUID);
    const ordered_json info = {
        {"Environnement", EnvironnementJson()}, {"LogonName", nom},     {"Client", Client},
        {"ClientVersion", VersionClient},       {"BaseSUID", baseSUID}, {"BaseName", baseName}};
    // Keys and values are matched by position, so both lists must keep the same order and length.
    // The filter takes the recorded SUID, so a portal connection is filed under "VKR".
    const std::string filtre = ChaineFiltrage({kUtilisateur, kBase, kStructure},
                                              {LogonSUID, baseSUID, BaseSUIDToStructureSUID(baseSUID)});
    // ForceCode becomes a one-character string: 'a' gives "a". The count comes first in this
    // constructor.
    return Log(80, std::string(1, ForceCode), "Connexion de " + nom + " sur " + Guillemets(baseName),
               LogonSUID, filtre, info.dump());
}

TID JetJournal::TentativeConnexion(const std::string& LogonSUID, const std::string& Client,
                                   const std::string& VersionClient)
{
    const std::string nom = UtilisateurSUIDToUtilisateurName(LogonSUID);
    // Same keys as a successful connection, with the base left empty, so readers of the JSON find
    // one shape for both.
    const ordered_json info = {{"Environnement", EnvironnementJson()}, {"LogonName", nom}, {"Client", Client},
                               {"ClientVersion", VersionClient},       {"BaseSUID", ""},   {"BaseName", ""}};
    return Log(80, "d", "Tentative de connexion de " + nom + " infructueuse", LogonSUID,
               ChaineFiltrage({kUtilisateur}, {LogonSUID}), info.dump());
}

TID JetJournal::TentativeConnexionInconnu(const std::string& LogonName, const std::string& Client,
                                          const std::string& VersionClient)
{
    const ordered_json info = {
        {"Environnement", EnvironnementJson()}, {"LogonName", LogonName}, {"Client", Client},
        {"ClientVersion", VersionClient},       {"BaseSUID", ""},         {"BaseName", ""}};
    // An unknown account has no SUID, so both the logon and the filter are empty and the typed
    // name survives only in the text and the JSON.
    return Log(80, "e", "Tentative de connexion de " + LogonName + " - Compte inconnu", "", "", info.dump());
}

TID JetJournal::Deconnexion(const std::string& LogonSUID, const std::string& BaseSUID, TID IdJetConnexion,
                            bool IsTimeOut)
{
    const std::string nom = UtilisateurSUIDToUtilisateurName(LogonSUID);
    const auto [baseSUID, baseName] = BaseEnregistree(BaseSUID);
    // IdJetConnexion ties this entry to the one written at connection; the environment is not
    // repeated here.
    const ordered_json info = {{"LogonName", nom},
                               {"BaseSUID", baseSUID},
                               {"BaseName", baseName},
                               {"IdJetConnexion", IdJetConnexion},
                               {"TimeOut", IsTimeOut}};
    const std::string filtre = ChaineFiltrage({kUtilisateur, kBase, kStructure},
                                              {LogonSUID, baseSUID, BaseSUIDToStructureSUID(baseSUID)});
    return Log(40, "b", "Déconnexion de " + nom + " de " + Guillemets(baseName) + " ", LogonSUID, filtre,
               info.dump());
}

// The last two parameters are unnamed and unused: AncienInfo and NouveauInfo are written empty,
// whatever the caller passes.
TID JetJournal::ChangementMotPasse(const std::string& LogonSUID, const std::string& UserSUID,
                                   const std::string&, const std::string&)
{
    const std::string operateur = UtilisateurSUIDToUtilisateurName(LogonSUID);
    const std::string utilisateur = UtilisateurSUIDToUtilisateurName(UserSUID);
    const ordered_json info = {{"Environnement", EnvironnementJson()},
                               {"LogonName", operateur},
                               {"Client", ""},
                               {"ClientVersion", ""},
                               {"BaseSUID", ""},
                               {"BaseName", ""},
                               {"UserSUID", UserSUID},
                               {"UserName", utilisateur},
                               {"AncienInfo", ""},
                               {"NouveauInfo", ""}};
    // The entry's logon is the operator, but the filter holds the user whose password changed, so
    // it is found under that user even when someone else made the change.
    return Log(130, "b",
               "Changement de mot de passe de " + utilisateur +
                   foundation::EnvironnementInfoDepuis(Environnement) + " par " + operateur,
               LogonSUID, ChaineFiltrage({kUtilisateur}, {UserSUID}), info.dump());
}

TID JetJournal::SauvegardeBase(data::TSQLRestLocal& RestDB, const std::string& LogonSUID,
                               const std::string& EmailDestinataire, const std::string& BaseSUID,
                               const std::string& RapportEnvoiEmail, TEtatSauvegarde Etape)
{
    // Indexed by the numeric value of TEtatSauvegarde: 0 gives "a", the request, 1 gives "b", the
    // recording, and 2 gives "c", the failure. The rows must follow the order of the enumeration.
    static constexpr std::array<std::pair<const char*, const char*>, 3> kEtapes = {{
        {"a", "Demande de sauvegarde "},
        {"b", "Enregistrement de la sauvegarde "},
        {"c", "Echec de la demande de sauvegarde "},
    }};
    // A stage outside the table makes at() throw std::out_of_range before anything is logged.
    const auto& [detail, debut] = kEtapes.at(static_cast<std::size_t>(Etape));
    // The name comes from the open database file, not from the SUID: a path ending in
    // "dossier/base.db" gives "base.db".
    const std::string fichier = std::filesystem::path(RestDB.DB().Path()).filename().string();
    const ordered_json info = {
        {"Environnement", EnvironnementJson()},
        {"LogonName", LogonSUID.empty() ? "" : UtilisateurSUIDToUtilisateurName(LogonSUID)},
        {"DestEmail", EmailDestinataire},
        {"BaseSUID", BaseSUID},
        {"BaseName", fichier},
        {"SQLIteVersion", sqlite3_libversion()},
        {"RapportEnvoiEmail", RapportEnvoiEmail}};
    // Without a base SUID there is no structure to derive, so the entry is filed under the user
    // alone.
    const std::string filtre = BaseSUID.empty()
                                   ? ChaineFiltrage({kUtilisateur}, {LogonSUID})
                                   : ChaineFiltrage({kUtilisateur, kBase, kStructure},
                                                    {LogonSUID, BaseSUID, BaseSUIDToStructureSUID(BaseSUID)});
    return Log(230, detail,
               std::string(debut) + "de la base " + fichier +
                   foundation::EnvironnementInfoDepuis(Environnement) + "vers " + EmailDestinataire,
               LogonSUID, filtre, info.dump());
}

// Sets the client and its version on an entry already written, keeping the other members of its
// JSON. An ID that cannot be read changes nothing.
void JetJournal::CompleteConnexion(TID ID, const std::string& Client, const std::string& VersionClient)
{
    data::TSQLJET jet;
    if (!rest_.Retrieve(ID, jet)) {
        return;
    }
    // With exceptions turned off, unreadable text gives a discarded value instead of throwing.
    // That value, like valid JSON such as "[1]", is not an object, so the test below starts again
    // from an empty one.
    auto info = ordered_json::parse(jet.INF.empty() ? "{}" : jet.INF, nullptr, false);
    if (!info.is_object()) {
        info = ordered_json::object();
    }
    info["Client"] = Client;
    info["ClientVersion"] = VersionClient;
    jet.INF = info.dump();
    // Only INF is named for the update, since nothing else in the entry was changed.
    rest_.Update(jet, {"INF"});
}

} // namespace ardela::session
