#include "server/directory/directory_services.h"

#include "data/model/records_directory.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/text/text_case.h"
#include "server/directory/jet_vkr.h"
#include "server/directory/verificateur.h"
#include "server/dispatch/droits_tables.h"
#include "server/dispatch/server_store.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace ardela::server {

namespace {

using data::TID;
using foundation::Value;

constexpr const char* kTexte = "text/plain; charset=utf-8";
constexpr const char* kRefuse = "Utilisateur refusé";
// the duration told is the one the lock lasts
const std::string kBloque =
    "Compte bloqué : plus de " + std::to_string(kTentativesPermises) +
    " tentatives de connexion infructueuses.\rPour des raisons de sécurité, ce compte "
    "est bloqué pendant " +
    std::to_string(static_cast<int>(std::lround(kDureeBlocage * 24 * 60))) +
    " minutes après le dernier essai.";

bool Contient(const data::TSQLRest& base, const data::ClassDescriptor& table)
{
    return base.Model().GetTableIndex(table) >= 0;
}

// The directory of the call: its handlers run on the directory base ("root").
data::TSQLRestLocal& Annuaire(data::TSQLRestLocal& base, const std::string& service)
{
    if (!Contient(base, data::TSQLBase::StaticClass()) ||
        !Contient(base, data::TSQLUtilisateur::StaticClass()) ||
        !Contient(base, data::TSQLUtilisateur_groupe::StaticClass())) {
        throw ERequeteService("Le service " + service + " se demande sur la base du répertoire (\"root\")");
    }
    return base;
}

std::optional<data::TSQLUtilisateur> UtilisateurDe(data::TSQLRest& annuaire, const std::string& logonName)
{
    data::TSQLUtilisateur utilisateur;
    if (!annuaire.Retrieve("LogonName=? COLLATE NOCASE", {Value(logonName)}, utilisateur)) {
        return std::nullopt;
    }
    return utilisateur;
}

TSQLTentativeConnexion Compte(data::TSQLRestLocal& store, const std::string& logonName)
{
    TSQLTentativeConnexion compte;
    if (!store.Retrieve("LogonName=?", {Value(CleDeLogon(logonName))}, compte)) {
        compte.LogonName = CleDeLogon(logonName);
    }
    // a lock whose time is over is lifted: the count starts again
    if (compte.Nombre > 0 && foundation::Now() - compte.Derniere > kDureeBlocage) {
        compte.Nombre = 0;
    }
    return compte;
}

void EcritCompte(data::TSQLRestLocal& store, TSQLTentativeConnexion& compte)
{
    if (compte.ID == 0) {
        store.Add(compte);
    } else {
        store.Update(compte, {"Nombre", "Derniere"});
    }
}

// The count of the directory's row follows, for the back office to show.
void EcritCompteAnnuaire(data::TSQLRestLocal& base, const std::string& logonName, int nombre)
{
    if (!Contient(base, data::TSQLUtilisateur::StaticClass())) {
        return;
    }
    if (auto utilisateur = UtilisateurDe(base, logonName);
        utilisateur && utilisateur->NombreTentativeConnexion != nombre) {
        utilisateur->NombreTentativeConnexion = nombre;
        base.Update(*utilisateur, {"NombreTentativeConnexion"});
    }
}

std::optional<TSQLIdentifiant> IdentifiantDe(data::TSQLRestLocal& store, const std::string& logonName)
{
    TSQLIdentifiant identifiant;
    if (!store.Retrieve("LogonName=?", {Value(CleDeLogon(logonName))}, identifiant)) {
        return std::nullopt;
    }
    return identifiant;
}

void EcritIdentifiant(data::TSQLRestLocal& store, const std::string& logonName, const std::string& jeton)
{
    auto identifiant = IdentifiantDe(store, logonName).value_or(TSQLIdentifiant());
    identifiant.LogonName = CleDeLogon(logonName);
    identifiant.Verificateur = CalculeVerificateur(jeton);
    if (identifiant.ID == 0) {
        store.Add(identifiant);
    } else {
        store.Update(identifiant, {"Verificateur"});
    }
}

// What an accepted login leaves: a verifier of today's cost, no credential in the base's row (a
// value that any user of the base can read), and the count started again.
void Accepte(data::TSQLRestLocal& base, const std::filesystem::path& dossier, data::TSQLAuthUser& utilisateur,
             const std::string& verificateur, const std::string& jeton)
{
    if (VerificateurAffaibli(verificateur)) {
        EcritIdentifiant(*OuvreStoreServeur(dossier), utilisateur.LogonName, jeton);
    }
    if (!utilisateur.PasswordHashHexa.empty()) {
        utilisateur.PasswordHashHexa.clear();
        base.Update(utilisateur, {"PasswordHashHexa"});
    }
    LeveBlocage(dossier, utilisateur.LogonName);
    EcritCompteAnnuaire(base, utilisateur.LogonName, 0);
}

bool MemesTextes(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A refused password is an event of the directory's journal, when the base is the directory.
void JournaliseRefus(data::TSQLRestLocal& base, const TServeurContexte& contexte,
                     const std::string& logonName, const data::TSQLAuthUser* utilisateur)
{
    if (!Contient(base, data::TSQLJET::StaticClass()) ||
        !Contient(base, data::TSQLUtilisateur::StaticClass())) {
        return;
    }
    const auto signataire = contexte.Signataire();
    JetJournalVKR journal(base, *signataire);
    const auto* annuaire = dynamic_cast<const data::TSQLUtilisateur*>(utilisateur);
    if (annuaire != nullptr) {
        journal.TentativeConnexion(annuaire->SUID, {}, {});
    } else {
        journal.TentativeConnexionInconnu(logonName, {}, {});
    }
}

// The count of refused logins of the logon, as plain decimal text. The server counts them itself
// at each refusal and refuses a locked logon's login: a call without a session is answered 0
// whatever the logon, so that nobody learns which logons exist or are being guessed; one of a
// session counts one attempt more, as the protocol's client does.
TServiceAnswer SetTentativeConnexion(const TServiceRequest& request, data::TSQLRestLocal& base,
                                     const TServeurContexte& contexte)
{
    const std::string logonName = Texte(request, "LogonName");
    if (request.User.empty()) {
        return {200, "0", kTexte};
    }
    return {200, std::to_string(CompteRefus(base, contexte.Dossier, logonName)), kTexte};
}

// The value that the login carries when the password is the logon's and the logon is not locked
// out; the whole body is that value. A logon whose row still holds the hash of older servers
// is accepted once against it, and gets its verifier then.
TServiceAnswer GetHassPassword(const TServiceRequest& request, data::TSQLRestLocal& base,
                               const TServeurContexte& contexte)
{
    const std::string logonName = Texte(request, "LogonName");
    if (EstBloque(contexte.Dossier, logonName)) {
        return TServiceAnswer::Error(403, kBloque);
    }
    const auto utilisateur = UtilisateurAuth(base, logonName);
    std::string password = request.Param("Password");
    foundation::ScopedWipe wipe(password);
    std::string jeton;
    std::string verificateur;
    if (utilisateur && !password.empty()) {
        jeton = JetonDeConnexion(logonName, password);
        const auto store = OuvreStoreServeur(contexte.Dossier);
        if (const auto identifiant = IdentifiantDe(*store, logonName)) {
            verificateur = VerifieSecret(identifiant->Verificateur, jeton) ? identifiant->Verificateur : "";
        } else if (!utilisateur->PasswordHashHexa.empty() &&
                   MemesTextes(data::TSQLUtilisateurBase::ComputeHashedPassword(password),
                               utilisateur->PasswordHashHexa)) {
            verificateur = "-"; // none yet: made at once below
        }
    }
    foundation::ScopedWipe wipeJeton(jeton);
    if (verificateur.empty()) {
        CompteRefus(base, contexte.Dossier, logonName);
        JournaliseRefus(base, contexte, logonName, utilisateur.get());
        return TServiceAnswer::Error(403, kRefuse);
    }
    Accepte(base, contexte.Dossier, *utilisateur, verificateur, jeton);
    return {200, jeton, kTexte};
}

// The session user's bases as a where-clause of inline IDs, which the client reads as data.
TServiceAnswer GetDbListReq(const TServiceRequest& request, data::TSQLRestLocal& base,
                            const TServeurContexte&)
{
    auto& annuaire = Annuaire(base, "GetDbListReq");
    return TServiceAnswer::Result(data::TSQLBase::WhereOfBaseIds(BasesAutorisees(annuaire, request.User)));
}

// Makes ready the file of a base of the directory in the server's folder; the name is an
// identifier, never a path, and a session may mount only the bases it may use.
TServiceAnswer MonterBDD(const TServiceRequest& request, data::TSQLRestLocal& base,
                         const TServeurContexte& contexte)
{
    const std::string dbName = Identifiant(request, "SUIDBase");
    auto& annuaire = Annuaire(base, "MonterBDD");
    data::TSQLBase entree;
    if (!annuaire.Retrieve("DBName=?", {Value(dbName)}, entree)) {
        return TServiceAnswer::Error(404, "Base inconnue : " + dbName);
    }
    const auto autorisees = BasesAutorisees(annuaire, request.User);
    if (std::find(autorisees.begin(), autorisees.end(), entree.ID) == autorisees.end()) {
        return TServiceAnswer::Error(403, "Base non autorisée : " + dbName);
    }
    // a link could lead out of the folder: only the folder's own files are mounted, named as the
    // stand-in names them or as a local session (the local server) opens them
    const auto fichier = [&](const char* extension) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(contexte.Dossier / (dbName + extension), error);
        return !error && std::filesystem::is_regular_file(status);
    };
    if (!fichier(".s3db") && !fichier(".S3DB")) {
        return TServiceAnswer::Error(404, "Base introuvable sur le serveur : " + dbName);
    }
    if (!entree.IsMontee) {
        entree.IsMontee = true;
        annuaire.Update(entree, {"IsMontee"});
    }
    return TServiceAnswer::Result(dbName);
}

// An event of the service, stored in the directory's journal, which dates and signs it: what
// the caller sent as date or signature is not kept. A session states events of its own user
// only.
TServiceAnswer SetJetLog(const TServiceRequest& request, data::TSQLRestLocal& base,
                         const TServeurContexte& contexte)
{
    auto& annuaire = Annuaire(base, "SetJetLog");
    if (!Contient(annuaire, data::TSQLJET::StaticClass())) {
        throw ERequeteService("Le service SetJetLog se demande sur la base du répertoire (\"root\")");
    }
    const auto document = Objet(request, "JetLog");
    data::TSQLJET evenement;
    try {
        evenement.FromJson(document);
    } catch (const foundation::Error& e) {
        // a value the row cannot take ("a" for a number) is the request's fault
        throw ERequeteService(std::string("Evènement du journal illisible : ") + e.what());
    }
    if (evenement.EVT_NUM <= 0 || evenement.EVT_LIB.empty() || evenement.EVT_NUMdetail.size() > 1) {
        throw ERequeteService("Evènement du journal illisible : numéro, libellé ou détail");
    }
    if (!evenement.INF.empty() && !nlohmann::json::parse(evenement.INF, nullptr, false).is_object()) {
        throw ERequeteService("Evènement du journal illisible : l'information n'est pas un objet JSON");
    }
    if (!evenement.OPE_NID.empty() && evenement.OPE_NID != request.Utilisateur.SUID) {
        return TServiceAnswer::Error(403, "Evènement du journal d'un autre opérateur");
    }
    const auto signataire = contexte.Signataire();
    JetJournalVKR journal(annuaire, *signataire);
    return TServiceAnswer::Result(journal.Log(evenement.EVT_NUM, evenement.EVT_NUMdetail, evenement.EVT_LIB,
                                              evenement.OPE_NID, evenement.Filtrage, evenement.INF));
}

} // namespace

std::vector<TID> BasesAutorisees(data::TSQLRest& annuaire, const std::string& logonName)
{
    const auto utilisateur = UtilisateurDe(annuaire, logonName);
    if (!utilisateur || !utilisateur->IsActive || utilisateur->Archive) {
        return {};
    }
    std::vector<TID> ids;
    for (const auto& row : annuaire.RetrieveList(data::TSQLUtilisateur_groupe::StaticClass(),
                                                 "IDUtilisateur=?", {Value(utilisateur->ID)})) {
        const auto& membre = static_cast<const data::TSQLUtilisateur_groupe&>(*row);
        data::TSQLGroupe groupe;
        data::TSQLStructure structure;
        if (!annuaire.Retrieve(membre.IDGroupe.value, groupe) || groupe.Archive ||
            !annuaire.Retrieve(groupe.IDStructure.value, structure) || structure.Archive) {
            continue;
        }
        for (const auto& base : annuaire.RetrieveList(
                 data::TSQLBase::StaticClass(), "IDStructure=? AND Archive=0", {Value(structure.ID)}, "ID")) {
            ids.push_back(base->ID);
        }
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

bool AccepteConnexion(data::TSQLRestLocal& base, const std::filesystem::path& dossier,
                      const std::string& logonName, const std::string& passwordHashed)
{
    if (EstBloque(dossier, logonName)) {
        return false;
    }
    const auto utilisateur = UtilisateurAuth(base, logonName);
    const auto identifiant =
        utilisateur ? IdentifiantDe(*OuvreStoreServeur(dossier), logonName) : std::nullopt;
    if (!identifiant || !VerifieSecret(identifiant->Verificateur, passwordHashed)) {
        CompteRefus(base, dossier, logonName);
        return false;
    }
    Accepte(base, dossier, *utilisateur, identifiant->Verificateur, passwordHashed);
    return true;
}

bool EstBloque(const std::filesystem::path& dossier, const std::string& logonName)
{
    return Compte(*OuvreStoreServeur(dossier), logonName).Nombre > kTentativesPermises;
}

int CompteRefus(data::TSQLRestLocal& base, const std::filesystem::path& dossier, const std::string& logonName)
{
    const auto store = OuvreStoreServeur(dossier);
    auto compte = Compte(*store, logonName);
    ++compte.Nombre;
    compte.Derniere = foundation::Now();
    EcritCompte(*store, compte);
    EcritCompteAnnuaire(base, logonName, compte.Nombre);
    return compte.Nombre;
}

void LeveBlocage(const std::filesystem::path& dossier, const std::string& logonName)
{
    const auto store = OuvreStoreServeur(dossier);
    auto compte = Compte(*store, logonName);
    if (compte.ID != 0 && compte.Nombre != 0) {
        compte.Nombre = 0;
        EcritCompte(*store, compte);
    }
}

void EnregistreMotDePasse(const std::filesystem::path& dossier, const std::string& logonName,
                          const std::string& password)
{
    std::string jeton = JetonDeConnexion(logonName, password);
    foundation::ScopedWipe wipe(jeton);
    EcritIdentifiant(*OuvreStoreServeur(dossier), logonName, jeton);
    LeveBlocage(dossier, logonName);
}

namespace {

// Letters and digits that no one reads for another (no I, O, 0 nor 1): 32 of them, 5 bits each.
constexpr std::string_view kAlphabetCode = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int kCaracteresCode = 20;

std::string CodeNormalise(const std::string& code)
{
    std::string normal;
    for (const char c : code) {
        if (c != ' ' && c != '-') {
            normal += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return normal;
}

} // namespace

std::string NouveauCodeSecours(const std::filesystem::path& dossier, const std::string& logonName)
{
    std::array<unsigned char, kCaracteresCode> octets{};
    if (RAND_bytes(octets.data(), static_cast<int>(octets.size())) != 1) {
        throw foundation::Error("Le générateur aléatoire du système n'a pas répondu");
    }
    std::string code;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i > 0 && i % 4 == 0) {
            code += '-';
        }
        code += kAlphabetCode[octets[i] % kAlphabetCode.size()];
    }
    const auto store = OuvreStoreServeur(dossier);
    TSQLCodeSecours ligne;
    const bool existe = store->Retrieve("LogonName=?", {Value(CleDeLogon(logonName))}, ligne);
    ligne.LogonName = CleDeLogon(logonName);
    ligne.Verificateur = CalculeVerificateur(CodeNormalise(code));
    existe ? store->Update(ligne, {"Verificateur"}) : static_cast<void>(store->Add(ligne));
    return code;
}

bool RecupereAvecCodeSecours(const std::filesystem::path& dossier, const std::string& logonName,
                             const std::string& code, const std::string& password)
{
    TSQLCodeSecours ligne;
    if (!OuvreStoreServeur(dossier)->Retrieve("LogonName=?", {Value(CleDeLogon(logonName))}, ligne) ||
        !VerifieSecret(ligne.Verificateur, CodeNormalise(code))) {
        return false;
    }
    EnregistreMotDePasse(dossier, logonName, password);
    return true;
}

void RegisterDirectoryServices(TServiceRegistry& registry)
{
    TDroitsTables::SetBasesAutorisees(BasesAutorisees);
    registry.Register("SetTentativeConnexion", SetTentativeConnexion, TAutorisation::SansSession());
    registry.Register("GetHassPassword", GetHassPassword, TAutorisation::SansSession());
    registry.Register("GetDbListReq", GetDbListReq, TAutorisation::Utilisateur());
    registry.Register("MonterBDD", MonterBDD, TAutorisation::Utilisateur());
    registry.Register("SetJetLog", SetJetLog, TAutorisation::Utilisateur());
}

} // namespace ardela::server
