/*
 * Carries out three requests on the users of a base: create one, change a password, set the rights
 * on a sector. The data sits in two database files, the local server's directory and the base
 * itself, joined by the user's SUID. Each handler reads the JSON body, makes its checks, writes,
 * adds an entry to the base's journal and answers; a refusal is an ERequeteService. One
 * transaction covers only one file, so the creation undoes its directory rows by hand when a later
 * step fails.
 */
#include "server/directory/utilisateurs_locaux.h"

#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/core/scope_guard.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/platform/build_version.h"
#include "server/directory/directory_services.h"
#include "session/journal/jet_journal_ardela.h"
#include "session/login/local_server.h"
#include "session/rights/droits_secteur.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace ardela::server {

namespace {

using foundation::Value;

constexpr const char* kRacineAnnuaire = "root";

// The directory of the local server that holds the base; a server whose bases sit elsewhere
// manages its users on its portal.
std::unique_ptr<data::TSQLRestLocal> Annuaire(const TServeurContexte& contexte)
{
    const std::string fichier = session::LocalServer(contexte.Dossier.string()).DirectoryFile();
    // A missing path gives false here, not an exception, so the caller gets the refusal below; the
    // directory is opened only after this test.
    if (!std::filesystem::is_regular_file(fichier)) {
        throw ERequeteService("Les utilisateurs de cette base se gèrent sur son serveur");
    }
    return std::make_unique<data::TSQLRestLocal>(fichier, data::CreateDirectoryModel(kRacineAnnuaire), true);
}

nlohmann::json Corps(const TServiceRequest& request)
{
    // With exceptions turned off, a syntax error gives a discarded value, which is not an object.
    // The one test below thus refuses broken text as well as valid JSON of another shape, such as
    // an array.
    auto corps = nlohmann::json::parse(request.Body, nullptr, false);
    if (!corps.is_object()) {
        throw ERequeteService("La demande n'est pas lisible");
    }
    return corps;
}

std::string TexteDe(const nlohmann::json& corps, const char* membre)
{
    // The presence test must come first: operator[] on a constant object has no defined result for
    // a missing key. An empty string passes here and is left to the caller's checks.
    if (!corps.contains(membre) || !corps[membre].is_string()) {
        throw ERequeteService(std::string("Le paramètre ") + membre + " manque");
    }
    return corps[membre].get<std::string>();
}

std::int64_t EntierDe(const nlohmann::json& corps, const char* membre)
{
    // Only JSON integers pass: 3 is accepted, 3.0 and "3" are refused.
    if (!corps.contains(membre) || !corps[membre].is_number_integer()) {
        throw ERequeteService(std::string("Le paramètre ") + membre + " manque");
    }
    return corps[membre].get<std::int64_t>();
}

// The local server's checks of a logon and a password, told in the request's refusal.
void VerifieIdentifiants(const std::string& logon, const std::string& password)
{
    // Only ELocalServer is turned into a refusal; other exceptions go through unchanged.
    try {
        session::LocalServer::VerifieLogon(logon);
        session::LocalServer::VerifieMotDePasse(password);
    } catch (const session::ELocalServer& e) {
        throw ERequeteService(e.what());
    }
}

// The base's own journal of the change of a user, written under the session's user.
struct Journal {
    // Must stay declared before Jet, which is built with a reference to the signer. Members are
    // built in order of declaration and destroyed in reverse, so the signer is there for the whole
    // life of Jet.
    std::unique_ptr<data::ISignatureService> Signataire;
    session::JetJournalArdela Jet;

    Journal(data::TSQLRestLocal& base, const TServeurContexte& contexte)
        : Signataire(contexte.Signataire()), Jet(base, *Signataire)
    {}
};

constexpr const char* kClient = "ArDeLa";

// The rights of a user on one sector, as the journal keeps them before and after a change.
std::string InfoDroits(const data::TSQLDroitsSecteur& droits)
{
    // On an update both the old and the new state go through here, so the two texts in the journal
    // can be compared member by member.
    auto info = session::DroitsSecteur::DroitsUtilisateurSecteur(droits);
    info["Secteur"] = droits.Secteur.value;
    info["Admin"] = session::droits_json::ToJson(droits.DroitsAdmin);
    info["Specifique"] = session::droits_json::ToJson(droits.DroitsSpecifique);
    return info.dump();
}

std::optional<data::TSQLUtilisateur> UtilisateurAnnuaire(data::TSQLRest& annuaire, const std::string& logon)
{
    // NOCASE folds only the ASCII letters: "anne" finds "Anne", but "é" does not find "É". When
    // several rows match, the first is taken.
    auto lignes = annuaire.RetrieveRows<data::TSQLUtilisateur>("LogonName=? COLLATE NOCASE", {Value(logon)});
    if (lignes.empty()) {
        return std::nullopt;
    }
    return std::move(lignes.front());
}

TServiceAnswer AjouteUtilisateurLocal(const TServiceRequest& request, data::TSQLRestLocal& base,
                                      const TServeurContexte& contexte)
{
    const auto corps = Corps(request);
    const std::string logon = TexteDe(corps, "Logon");
    std::string password = TexteDe(corps, "Password");
    // Stands before the first check that can throw, so this string is wiped on a refusal as well
    // as on success.
    const foundation::ScopedWipe efface(password);
    VerifieIdentifiants(logon, password);
    const auto annuaire = Annuaire(contexte);
    // Because the lookup ignores case, "ANNE" is refused when "Anne" exists. Nothing has been
    // written yet at this point.
    if (UtilisateurAnnuaire(*annuaire, logon)) {
        throw ERequeteService("L'utilisateur \"" + logon + "\" existe déjà");
    }
    // The order makes front() below the group with the lowest ID, the one the new user joins.
    const auto groupes =
        annuaire->RetrieveRows<data::TSQLGroupe>("ID>? ORDER BY ID", {Value(std::int64_t{0})});
    if (groupes.empty()) {
        throw ERequeteService("Le serveur local n'a pas de groupe d'utilisateurs");
    }
    auto utilisateur = data::TSQLUtilisateur::Actif(logon, foundation::Now());
    // Declared outside the block because the undo step below needs the ID after the transaction
    // has ended.
    data::TID membre = 0;
    {
        // The user and its group membership are committed together. The user is added first, since
        // the membership row needs its ID.
        data::SqliteTransaction transaction(annuaire->DB());
        annuaire->Add(utilisateur);
        std::string ajout;
        membre = data::TSQLUtilisateur_groupe::AddUpdateIfNew(*annuaire, utilisateur.ID, groupes.front().ID,
                                                              ajout);
        transaction.Commit();
    }
    // two files: the directory's rows go again when the base's cannot be written
    foundation::ScopeGuard annule([&] {
        try {
            // The membership goes before the user it refers to, the reverse of the creation.
            // Exceptions are caught because this runs while another one may be on its way out, and
            // a second one escaping then would end the program.
            annuaire->Delete(data::TSQLUtilisateur_groupe::StaticClass(), membre);
            annuaire->Delete(data::TSQLUtilisateur::StaticClass(), utilisateur.ID);
        } catch (const std::exception&) {
            // the refusal below tells what failed first
        }
    });
    data::TSQLUtilisateurBase utilisateurBase;
    utilisateurBase.LogonName = logon;
    utilisateurBase.DisplayName = logon;
    // The shared SUID ties the two rows together: the password and rights services use it to tell
    // whether a user belongs to this base.
    utilisateurBase.SUID = utilisateur.SUID;
    {
        // The user's row and its journal entry share one transaction, so a journal that throws
        // leaves no user in the base without its entry.
        data::SqliteTransaction transaction(base.DB());
        base.Add(utilisateurBase);
        // The temporary Journal, and the signer it owns, live until the end of this whole
        // statement, long enough for the call.
        Journal(base, contexte)
            .Jet.AjoutUtilisateur(request.Utilisateur.SUID, request.Utilisateur.LogonName, utilisateur.SUID,
                                  logon, base.Model().Root(),
                                  nlohmann::json{{"LogonName", logon}, {"DisplayName", logon}}.dump(),
                                  kClient, foundation::build::kFileVersion);
        transaction.Commit();
    }
    EnregistreMotDePasse(contexte.Dossier, logon, password);
    // The guard stays armed through the password step, so a failure there also removes the
    // directory rows.
    annule.Dismiss();
    return TServiceAnswer::Result({{"SUID", utilisateur.SUID}});
}

TServiceAnswer MotDePasseUtilisateurLocal(const TServiceRequest& request, data::TSQLRestLocal& base,
                                          const TServeurContexte& contexte)
{
    const auto corps = Corps(request);
    const std::string logon = TexteDe(corps, "Logon");
    std::string password = TexteDe(corps, "Password");
    const foundation::ScopedWipe efface(password);
    VerifieIdentifiants(logon, password);
    const auto annuaire = Annuaire(contexte);
    auto utilisateur = UtilisateurAnnuaire(*annuaire, logon);
    // only a user of this base: its manager has no say on the others of the server
    if (!utilisateur ||
        base.RetrieveRows<data::TSQLUtilisateurBase>("SUID=?", {Value(utilisateur->SUID)}).empty()) {
        // An unknown logon and a user of another base get the same answer, so the manager does not
        // learn which logons exist elsewhere on the server.
        throw ERequeteService("\"" + logon + "\" n'est pas un utilisateur de cette base");
    }
    // Uses the directory's spelling of the logon, not the request's: a request for "ANNE" stores
    // the password of "Anne" under "Anne". The date and the journal entry come after, so a throw
    // here records no change.
    EnregistreMotDePasse(contexte.Dossier, utilisateur->LogonName, password);
    utilisateur->DateDernierChangementMdp = foundation::Now();
    annuaire->Update(*utilisateur);
    Journal(base, contexte)
        .Jet.ChangementMotPasse(request.Utilisateur.SUID, request.Utilisateur.LogonName, utilisateur->SUID,
                                kClient, foundation::build::kFileVersion);
    return TServiceAnswer::Result("ok");
}

TServiceAnswer DroitsUtilisateurLocal(const TServiceRequest& request, data::TSQLRestLocal& base,
                                      const TServeurContexte& contexte)
{
    // Called only for its refusal when the directory is not here; the opened directory is dropped
    // at once.
    Annuaire(contexte);
    const auto corps = Corps(request);
    const std::string suid = TexteDe(corps, "SUID");
    const data::TID secteur = EntierDe(corps, "Secteur");
    if (base.RetrieveRows<data::TSQLUtilisateurBase>("SUID=?", {Value(suid)}).empty()) {
        throw ERequeteService("Cet utilisateur n'est pas un utilisateur de cette base");
    }
    data::TSQLSecteur ligneSecteur;
    if (!base.Retrieve(secteur, ligneSecteur)) {
        throw ERequeteService("Le secteur " + std::to_string(secteur) + " n'existe pas");
    }
    // Read before the other sets because the check below needs it, and ahead of any write.
    const auto admin =
        data::TDroitsAdmin::FromMask(static_cast<data::TDroitsAdmin::Mask>(EntierDe(corps, "Admin")));
    // a manager who took the right from himself could give it back to nobody
    if (suid == request.Utilisateur.SUID && secteur == 1 &&
        !admin.Contains(data::TDroitAdmin::daGestionUtilisateur)) {
        // Applies only to the manager's own rights on sector 1; on sector 2 he may drop the same
        // right, and another user may lose it on any sector.
        throw ERequeteService("Vous ne pouvez pas vous retirer le droit de gérer les utilisateurs");
    }
    auto lignes = base.RetrieveRows<data::TSQLDroitsSecteur>("SUIDUtilisateurBase=? AND Secteur=?",
                                                             {Value(suid), Value(secteur)});
    // Copying the stored row keeps its ID, so the Update below changes that row. With no row yet,
    // a blank one is filled and added.
    data::TSQLDroitsSecteur droits = lignes.empty() ? data::TSQLDroitsSecteur() : lignes.front();
    // Must be taken before the fields are overwritten below, or the journal would show the new
    // rights twice. It is empty when the user had no row for this sector.
    const std::string avant = lignes.empty() ? std::string() : InfoDroits(droits);
    droits.SUIDUtilisateurBase = suid;
    droits.Secteur.value = secteur;
    // Each set is replaced whole, not merged with the stored one, so a request has to carry all
    // four. A missing one throws here, before the transaction opens.
    droits.DroitsFichier =
        data::TDroitsFichier::FromMask(static_cast<data::TDroitsFichier::Mask>(EntierDe(corps, "Fichier")));
    droits.DroitsCompta =
        data::TDroitsCompta::FromMask(static_cast<data::TDroitsCompta::Mask>(EntierDe(corps, "Compta")));
    droits.DroitsAdmin = admin;
    droits.DroitsSpecifique = data::TDroitsSpecifique::FromMask(
        static_cast<data::TDroitsSpecifique::Mask>(EntierDe(corps, "Specifique")));
    // The rights and their journal entry are committed together, so neither is kept without the
    // other if a step throws.
    data::SqliteTransaction transaction(base.DB());
    if (lignes.empty()) {
        base.Add(droits);
    } else {
        base.Update(droits);
    }
    // A named object this time, because the same journal both looks up the logon name and writes
    // the entry.
    Journal journal(base, contexte);
    journal.Jet.ChangementDroitUtilisateur(request.Utilisateur.SUID, request.Utilisateur.LogonName, suid,
                                           journal.Jet.UtilisateurSUIDToLogonName(suid), base.Model().Root(),
                                           avant, InfoDroits(droits), kClient,
                                           foundation::build::kFileVersion, "a");
    transaction.Commit();
    return TServiceAnswer::Result("ok");
}

} // namespace

void RegisterUtilisateursLocaux(TServiceRegistry& registry)
{
    // The handlers do not test this right themselves, so the registration is where it is required.
    const auto gestion = TAutorisation::Admin(data::TDroitAdmin::daGestionUtilisateur);
    registry.Register("AjouteUtilisateurLocal", AjouteUtilisateurLocal, gestion);
    registry.Register("MotDePasseUtilisateurLocal", MotDePasseUtilisateurLocal, gestion);
    registry.Register("DroitsUtilisateurLocal", DroitsUtilisateurLocal, gestion);
}

} // namespace ardela::server
