#include "server/directory/directory_services.h"

#include "data/audit/signature_service.h"
#include "data/model/records_directory.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/checked_cast.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/text/text_case.h"
#include "server/directory/jet_vkr.h"
#include "server/services/server_store.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <algorithm>

namespace ardela::server {

namespace {

using data::TID;
using foundation::Value;

constexpr const char* kTexte = "text/plain; charset=utf-8";
constexpr const char* kRefuse = "Utilisateur refusé";
const std::string kBloque = "Compte bloqué : plus de " + std::to_string(kTentativesPermises) +
                            " tentatives de connexion infructueuses";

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

// The attempts are counted per logon, whatever its letter case, in the server's store: a
// logon of any base is locked out alike.
std::string Cle(const std::string& logonName)
{
    std::string cle = logonName;
    std::transform(cle.begin(), cle.end(), cle.begin(), foundation::LowerAscii);
    return cle;
}

TSQLTentativeConnexion Compte(data::TSQLRestLocal& store, const std::string& logonName)
{
    TSQLTentativeConnexion compte;
    if (!store.Retrieve("LogonName=?", {Value(Cle(logonName))}, compte)) {
        compte.LogonName = Cle(logonName);
    }
    return compte;
}

int Tentatives(const std::filesystem::path& dossier, const std::string& logonName)
{
    return Compte(*OuvreStoreServeur(dossier), logonName).Nombre;
}

void EcritCompte(data::TSQLRestLocal& store, TSQLTentativeConnexion& compte)
{
    if (compte.ID == 0) {
        store.Add(compte);
    } else {
        store.Update(compte, {"Nombre"});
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

void OublieTentatives(data::TSQLRestLocal& base, const std::filesystem::path& dossier,
                      const std::string& logonName)
{
    const auto store = OuvreStoreServeur(dossier);
    auto compte = Compte(*store, logonName);
    if (compte.Nombre != 0) {
        compte.Nombre = 0;
        EcritCompte(*store, compte);
    }
    EcritCompteAnnuaire(base, logonName, 0);
}

// The row of the logon in the first user table of the base's model; logons compare exactly,
// as the login does.
std::unique_ptr<data::TSQLAuthUser> UtilisateurAuth(data::TSQLRestLocal& base, const std::string& logonName)
{
    const auto& model = base.Model();
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        const auto& table = model.Props(t).Table();
        if (table.InheritsFrom(data::TSQLAuthUser::StaticClass())) {
            auto user = foundation::CheckedOwnerCast<data::TSQLAuthUser>(data::TSQLRecord::CreateOf(table));
            if (base.Retrieve("LogonName=?", {Value(logonName)}, *user)) {
                return user;
            }
            return nullptr;
        }
    }
    return nullptr;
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

// Counts one attempt of the logon and answers the count as plain decimal text.
TServiceAnswer SetTentativeConnexion(const TServiceRequest& request, data::TSQLRestLocal& base,
                                     const TServeurContexte& contexte)
{
    const std::string logonName = Texte(request, "LogonName");
    const auto store = OuvreStoreServeur(contexte.Dossier);
    auto compte = Compte(*store, logonName);
    ++compte.Nombre;
    EcritCompte(*store, compte);
    EcritCompteAnnuaire(base, logonName, compte.Nombre);
    return {200, std::to_string(compte.Nombre), kTexte};
}

// The hash of the password when it is the logon's and the logon is not locked out; the
// whole body is the hash.
TServiceAnswer GetHassPassword(const TServiceRequest& request, data::TSQLRestLocal& base,
                               const TServeurContexte& contexte)
{
    const std::string logonName = Texte(request, "LogonName");
    if (Tentatives(contexte.Dossier, logonName) > kTentativesPermises) {
        return TServiceAnswer::Error(403, kBloque);
    }
    const auto utilisateur = UtilisateurAuth(base, logonName);
    std::string password = request.Param("Password");
    foundation::ScopedWipe wipe(password);
    if (!utilisateur || password.empty() ||
        !MemesTextes(data::TSQLUtilisateurBase::ComputeHashedPassword(password),
                     utilisateur->PasswordHashHexa)) {
        JournaliseRefus(base, contexte, logonName, utilisateur.get());
        return TServiceAnswer::Error(403, kRefuse);
    }
    OublieTentatives(base, contexte.Dossier, logonName);
    return {200, utilisateur->PasswordHashHexa, kTexte};
}

std::vector<TID> BasesNonArchivees(data::TSQLRest& annuaire)
{
    std::vector<TID> ids;
    for (const auto& row :
         annuaire.RetrieveList(data::TSQLBase::StaticClass(), "Archive=0 ORDER BY ID", {}, "ID")) {
        ids.push_back(row->ID);
    }
    return ids;
}

// The user's bases as a where-clause of inline IDs, which the client reads as data. In process
// (no session: the person at the machine opens the folder's files anyway) every base that is
// not archived.
TServiceAnswer GetDbListReq(const TServiceRequest& request, data::TSQLRestLocal& base,
                            const TServeurContexte&)
{
    auto& annuaire = Annuaire(base, "GetDbListReq");
    return TServiceAnswer::Result(data::TSQLBase::WhereOfBaseIds(
        request.User.empty() ? BasesNonArchivees(annuaire) : BasesAutorisees(annuaire, request.User)));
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
    if (!request.User.empty()) {
        const auto autorisees = BasesAutorisees(annuaire, request.User);
        if (std::find(autorisees.begin(), autorisees.end(), entree.ID) == autorisees.end()) {
            return TServiceAnswer::Error(403, "Base non autorisée : " + dbName);
        }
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
    if (!request.User.empty() && !evenement.OPE_NID.empty()) {
        const auto utilisateur = UtilisateurDe(annuaire, request.User);
        if (!utilisateur || utilisateur->SUID != evenement.OPE_NID) {
            return TServiceAnswer::Error(403, "Evènement du journal d'un autre opérateur");
        }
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
    if (Tentatives(dossier, logonName) > kTentativesPermises) {
        return false;
    }
    const auto utilisateur = UtilisateurAuth(base, logonName);
    if (!utilisateur || utilisateur->PasswordHashHexa.empty() ||
        !MemesTextes(utilisateur->PasswordHashHexa, passwordHashed)) {
        return false;
    }
    OublieTentatives(base, dossier, logonName);
    return true;
}

void RegisterDirectoryServices(TServiceRegistry& registry)
{
    registry.RegisterSansSession("SetTentativeConnexion", SetTentativeConnexion);
    registry.RegisterSansSession("GetHassPassword", GetHassPassword);
    registry.Register("GetDbListReq", GetDbListReq);
    registry.Register("MonterBDD", MonterBDD);
    registry.Register("SetJetLog", SetJetLog);
}

} // namespace ardela::server
