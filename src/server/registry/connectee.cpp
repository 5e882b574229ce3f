/*
 * Keeps the table of live connections in the back-office store and the journal entries that go
 * with them. A base session is found by its session ID, a portal connection by its logon name and
 * type; opening adds or reuses a row, keep-alives move its last contact forward, and the ends,
 * timeouts and restarts share one removal helper that also marks the user and records the
 * disconnection. Clock, event sink and portal name come from a process-wide environment, which
 * must be installed before a call that records events, or that call throws EConnectee.
 */
#include "server/registry/connectee.h"

#include "data/orm/outside_json.h"
#include "data/orm/sql_rest.h"
#include "foundation/log/ardela_log_manager.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <mutex>
#include <set>

namespace ardela::server {
namespace {

using data::TSQLRest;
using foundation::TDateTime;

// Turns a difference of two dates, counted in days, into milliseconds: 24 * 60 * 60 * 1000.
constexpr double kMsParJour = 86400000.0;
constexpr const char* kSystem = "System";
constexpr const char* kSystemSUID = "SYSTEM";

// The ORM's text columns compare without regard to case: session IDs and logon names do not.
constexpr const char* kParSession = "SessionID=? COLLATE BINARY";
// Portal rows carry an empty session ID, so the logon name together with the type is their key;
// the values are bound in this order.
constexpr const char* kPortail = "LogonName=? COLLATE BINARY AND TypeConnection=?";

struct Environnement {
    std::mutex mutex;
    TConnecteeEnvironnement valeur;
};

Environnement& Env()
{
    static Environnement env;
    return env;
}

// Answers a copy taken under the lock. The caller works on one consistent snapshot, and its shared
// pointer keeps the event sink alive even if SetEnvironnement replaces it meanwhile.
TConnecteeEnvironnement Courant()
{
    auto& env = Env();
    const std::lock_guard lock(env.mutex);
    return env.valeur;
}

TDateTime Maintenant(const TConnecteeEnvironnement& env)
{
    return env.Maintenant ? env.Maintenant() : foundation::Now();
}

// The reference is backed by the shared pointer inside env, so the caller must keep that copy
// alive for as long as it uses the result.
IConnecteeEvenements& Evenements(const TConnecteeEnvironnement& env)
{
    if (!env.Evenements) {
        throw EConnectee("TSQLConnectee : journal des connexions non installé");
    }
    return *env.Evenements;
}

std::int32_t IdJet(data::TID id)
{
    return static_cast<std::int32_t>(id);
}

bool ParSession(TSQLRest& rest, const std::string& sessionID, TSQLConnectee& row)
{
    return rest.Retrieve(kParSession, {sessionID}, row);
}

bool Portail(TSQLRest& rest, const std::string& logonName, TSQLConnectee& row)
{
    return rest.Retrieve(kPortail, {logonName, static_cast<int>(TTypeConnection::tc_VKR)}, row);
}

// Deletes the row, marks its user disconnected and records the disconnection.
void Supprime(TSQLRest& rest, const TSQLConnectee& row, bool isTimeOut, const TConnecteeEnvironnement& env)
{
    // Fetched before the delete, so that a missing event sink throws while the row is still in the
    // table. The steps after the delete read the caller's copy of the row.
    IConnecteeEvenements& evenements = Evenements(env);
    rest.Delete(TSQLConnectee::StaticClass(), row.ID);
    evenements.MarqueUtilisateur(rest, row.LogonName, false, Maintenant(env));
    evenements.JournalDeconnexion(rest, row.UserSUID, isTimeOut, row.IdJetConnexionVKR, row.BaseSUID);
}

std::vector<std::unique_ptr<data::TSQLRecord>> Lignes(TSQLRest& rest, const std::string& where,
                                                      const std::vector<foundation::Value>& values)
{
    return rest.RetrieveList(TSQLConnectee::StaticClass(), where, values);
}

TSQLConnectee& Ligne(const std::unique_ptr<data::TSQLRecord>& record)
{
    // A record of another class would raise std::bad_cast; the lists passed here are all retrieved
    // with this class.
    return dynamic_cast<TSQLConnectee&>(*record);
}

} // namespace

// These names are also written out in the SQL conditions and in the column lists given to Update,
// so renaming one means changing those strings too.
ARDELA_DEFINE_PERSISTENT(TSQLConnectee)
{
    c.Add("LogonName", &TSQLConnectee::LogonName);
    c.Add("SessionID", &TSQLConnectee::SessionID);
    c.Add("UserSUID", &TSQLConnectee::UserSUID);
    c.Add("BaseSUID", &TSQLConnectee::BaseSUID);
    c.Add("TypeConnection", &TSQLConnectee::TypeConnection);
    c.Add("DernierContact", &TSQLConnectee::DernierContact);
    c.Add("PremierContact", &TSQLConnectee::PremierContact);
    c.Add("IdJetConnexionVKR", &TSQLConnectee::IdJetConnexionVKR);
    c.Add("IdJetConnexionArdela", &TSQLConnectee::IdJetConnexionArdela);
    c.Add("Client", &TSQLConnectee::Client);
}

// Takes effect for the calls that start afterwards; one already under way keeps the snapshot it
// took.
void TSQLConnectee::SetEnvironnement(TConnecteeEnvironnement environnement)
{
    auto& env = Env();
    const std::lock_guard lock(env.mutex);
    env.valeur = std::move(environnement);
}

TConnecteeEnvironnement TSQLConnectee::Environnement()
{
    return Courant();
}

void TSQLConnectee::AjouteConnectionBase(const std::string& BaseSUID, TSQLRest& RestVKR, TSQLRest* RestArdela,
                                         const TSessionServeur& Session, TTypeConnection TypeConnection)
{
    AjouteConnectionBase(BaseSUID, RestVKR, RestArdela, Session.SessionID, Session.UserLogonName,
                         TypeConnection);
}

void TSQLConnectee::AjouteConnectionBase(const std::string& BaseSUID, TSQLRest& RestVKR, TSQLRest* RestArdela,
                                         const std::string& SessionID, const std::string& UserLogonName,
                                         TTypeConnection /*TypeConnection: the first keep-alive sets it*/)
{
    const TConnecteeEnvironnement env = Courant();
    IConnecteeEvenements& evenements = Evenements(env);
    TSQLConnectee row;
    // A session already registered is left as it is, so opening it twice adds neither a second row
    // nor a second journal event.
    if (ParSession(RestVKR, SessionID, row)) {
        return;
    }
    row.LogonName = UserLogonName;
    row.UserSUID = evenements.UtilisateurSUID(RestVKR, UserLogonName);
    row.BaseSUID = BaseSUID;
    row.SessionID = SessionID;
    row.PremierContact = row.DernierContact = Maintenant(env);
    // The type stays unknown until the first keep-alive; meanwhile GereTimeOut gives the row the
    // long limit, even for a script.
    row.TypeConnection = TTypeConnection::tc_Inconnu;
    // The journal is written before the row is added because the row stores the ID of its event.
    // Client and version are still unknown here and are completed by the first keep-alive.
    row.IdJetConnexionVKR = IdJet(evenements.JournalConnexion(RestVKR, row, "b", {}, {}));
    // Without a member base the second journal ID keeps its default of 0.
    if (RestArdela != nullptr) {
        row.IdJetConnexionArdela = IdJet(evenements.JournalConnexionBase(*RestArdela, row));
    }
    RestVKR.Add(row);
    evenements.MarqueUtilisateur(RestVKR, UserLogonName, true, row.PremierContact);
}

void TSQLConnectee::AjouteConnectionVKR(TSQLRest& RestVKR, const std::string& LogonName,
                                        const std::string& Client, const std::string& VersionClient)
{
    const TConnecteeEnvironnement env = Courant();
    IConnecteeEvenements& evenements = Evenements(env);
    TSQLConnectee row;
    // A logon name has one portal row that is reused: a new login overwrites its contacts, client
    // and journal ID, keeping only the row's own ID.
    const bool exists = Portail(RestVKR, LogonName, row);
    row.LogonName = LogonName;
    row.SessionID.clear();
    row.UserSUID = evenements.UtilisateurSUID(RestVKR, LogonName);
    // Portal rows are filed under the portal's name, so a timeout pass limited to another base
    // does not select them.
    row.BaseSUID = env.NomHotePortail;
    row.TypeConnection = TTypeConnection::tc_VKR;
    row.PremierContact = row.DernierContact = Maintenant(env);
    row.Client = Client + " " + VersionClient;
    row.IdJetConnexionArdela = 0;
    row.IdJetConnexionVKR = IdJet(evenements.JournalConnexion(RestVKR, row, {}, Client, VersionClient));
    if (exists) {
        RestVKR.Update(row);
    } else {
        RestVKR.Add(row);
    }
    evenements.MarqueUtilisateur(RestVKR, LogonName, true, row.PremierContact);
}

void TSQLConnectee::AjouteConnectionSystemBase(const std::string& BaseSUID, const std::string& SUIDSuivi,
                                               TSQLRest& RestVKR, TSQLRest* /*RestArdela*/,
                                               TTypeConnection TypeConnection)
{
    // Unlike a user's session, a system row is added without a journal event or a user to mark,
    // and gets its real type at once, so a script is held to the short limit from the start.
    TSQLConnectee row;
    if (ParSession(RestVKR, SUIDSuivi, row)) {
        return;
    }
    row.LogonName = kSystem;
    row.UserSUID = kSystemSUID;
    row.BaseSUID = BaseSUID;
    row.SessionID = SUIDSuivi;
    row.PremierContact = row.DernierContact = Maintenant(Courant());
    row.TypeConnection = TypeConnection;
    RestVKR.Add(row);
}

void TSQLConnectee::MetAJourConnectionPourEviterFermetureDeLaBase(TSQLRest& RestVKR, TSQLRest* /*RestArdela*/,
                                                                  const std::string& IDSession,
                                                                  const std::string& Client,
                                                                  const std::string& VersionClient,
                                                                  TTypeConnection TypeConnection)
{
    const TConnecteeEnvironnement env = Courant();
    TSQLConnectee row;
    if (!ParSession(RestVKR, IDSession, row)) {
        return;
    }
    row.DernierContact = Maintenant(env);
    // An empty Client marks a row that has had no keep-alive yet. Once it is filled, each
    // keep-alive writes the contact column alone and ignores the client and type it was given.
    if (!row.Client.empty()) {
        RestVKR.Update(row, {"DernierContact"});
        return;
    }
    // Done before the row is updated: if the journal throws, Client is still empty in the table
    // and the next keep-alive tries again.
    Evenements(env).CompleteJournalConnexion(RestVKR, row.IdJetConnexionVKR, Client, VersionClient);
    row.TypeConnection = TypeConnection;
    // The separating space makes the text non-empty even when both parts are empty, so this
    // completion happens once per row.
    row.Client = Client + " " + VersionClient;
    RestVKR.Update(row, {"DernierContact", "TypeConnection", "Client"});
}

void TSQLConnectee::ForceEnVie(TSQLRest& RestVKR, const std::string& SUIDSuivi)
{
    TSQLConnectee row;
    if (!ParSession(RestVKR, SUIDSuivi, row)) {
        // An unknown ID is logged here, whereas the other refreshing methods return silently;
        // without a log manager it is silent here too.
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur("TSQLConnectee.ForceEnVie", "SUIDSuivi = " + SUIDSuivi + " : Non trouvé");
        }
        return;
    }
    row.DernierContact = Maintenant(Courant());
    RestVKR.Update(row, {"DernierContact"});
}

void TSQLConnectee::MetAJourConnectionVKR(TSQLRest& RestVKR, const std::string& LogonName)
{
    TSQLConnectee row;
    if (!Portail(RestVKR, LogonName, row)) {
        return;
    }
    row.DernierContact = Maintenant(Courant());
    RestVKR.Update(row, {"DernierContact"});
}

void TSQLConnectee::SupprimeConnectionBase(TSQLRest& RestVKR, TSQLRest* /*RestArdela*/,
                                           std::int64_t IDSession, bool IsTimeOut)
{
    TSQLConnectee row;
    // Session IDs are stored as text, so the number is compared in its decimal form: 42 finds the
    // row "42". A row whose ID is not a plain number cannot be reached this way.
    if (ParSession(RestVKR, std::to_string(IDSession), row)) {
        Supprime(RestVKR, row, IsTimeOut, Courant());
    }
}

void TSQLConnectee::SupprimeConnectionVKR(TSQLRest& RestVKR, const std::string& LogonName, bool IsTimeOut)
{
    TSQLConnectee row;
    if (Portail(RestVKR, LogonName, row)) {
        Supprime(RestVKR, row, IsTimeOut, Courant());
    }
}

void TSQLConnectee::GereRedemarrage(TSQLRest& RestVKR)
{
    const TConnecteeEnvironnement env = Courant();
    // No session survives a restart, so the whole table is emptied, and each removal is recorded
    // as a timeout. The list is loaded in full first, so deleting does not disturb the loop.
    for (const auto& record : Lignes(RestVKR, {}, {})) {
        Supprime(RestVKR, Ligne(record), true, env);
    }
}

bool TSQLConnectee::GereTimeOut(const std::string& BaseSUID, TSQLRest& RestVKR, TSQLRest* /*RestArdela*/,
                                bool Force)
{
    const TConnecteeEnvironnement env = Courant();
    // One reading of the clock serves all rows, so they are judged against the same instant.
    const TDateTime now = Maintenant(env);
    const auto rows =
        BaseSUID.empty() ? Lignes(RestVKR, {}, {}) : Lignes(RestVKR, "BaseSUID=? COLLATE BINARY", {BaseSUID});
    bool enVie = false;
    for (const auto& record : rows) {
        const TSQLConnectee& row = Ligne(record);
        // The absolute value also counts a contact dated in the future, as after the clock was set
        // back: a row 40 minutes ahead gives 2400000 ms and expires like one 40 minutes old.
        const double silence = std::fabs(now - row.DernierContact) * kMsParJour;
        // A script has 30 seconds, anything else 32 minutes. A silence of 0.02 day is 1728000 ms:
        // the script row goes, the others stay. The comparison is strict, so a row exactly at its
        // limit stays.
        const double limite =
            row.TypeConnection == TTypeConnection::tc_script ? kTimeOutScriptMs : kTimeOutMs;
        if (Force || silence > limite) {
            // The row itself goes, whatever its session ID: a system row's is no number.
            Supprime(RestVKR, row, true, env);
        } else {
            enVie = true;
        }
    }
    return enVie;
}

void TSQLConnectee::GetListeBaseConnectee(TSQLRest& Rest, nlohmann::json& Scope)
{
    nlohmann::json liste = nlohmann::json::array();
    std::set<std::string> vues;
    // The condition that is always true is there to carry the ORDER BY, which gives the bases in
    // the order of their oldest row. Only BaseSUID is requested, so the loop must not rely on
    // other fields.
    for (const auto& record : Rest.RetrieveList(StaticClass(), "1=1 ORDER BY ID", {}, "BaseSUID")) {
        const std::string& base = Ligne(record).BaseSUID;
        // Several sessions can share a base: rows A, B, A give A, B. Rows without a base are
        // skipped.
        if (!base.empty() && vues.insert(base).second) {
            liste.push_back({{"BaseSUID", base}});
        }
    }
    // Replaces whatever Scope held, rather than adding to it.
    Scope = {{"ListBaseConnect", std::move(liste)}};
}

void TSQLConnectee::GetLogUtilisateurConnecte(TSQLRest& Rest, nlohmann::json& Scope)
{
    // Reads the table directly instead of through the records, so a column added to it appears in
    // the answer by itself. The latest contact comes first, and the ID settles ties.
    nlohmann::json rows = data::ParseOutsideJson(
        Rest.ExecuteJson("SELECT * FROM Connectee ORDER BY DernierContact DESC, ID", true));
    // Checked before Scope is assigned, so a failure leaves the caller's value untouched.
    if (!rows.is_array()) {
        throw EConnectee("TSQLConnectee.GetLogUtilisateurConnecte : réponse illisible");
    }
    Scope = {{"ListUserConnectV9", std::move(rows)}};
}

} // namespace ardela::server
