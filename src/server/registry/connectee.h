#pragma once

#include "data/orm/sql_record.h"
#include "foundation/core/date_time.h"
#include "foundation/core/enum_info.h"
#include "foundation/errors/error.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::server {

enum class TTypeConnection { tc_Inconnu, tc_Web, tc_Nav, tc_VKR, tc_Ardela, tc_script };
ARDELA_ENUM_INFO(TTypeConnection, "tc_Inconnu", "tc_Web", "tc_Nav", "tc_VKR", "tc_Ardela", "tc_script")

class TSQLConnectee;

// The registry's use of the server directory and of the journals, which the server application
// installs: the user rows of the back office and the connection events.
class IConnecteeEvenements {
public:
    virtual ~IConnecteeEvenements() = default;
    // The SUID of the user row of that logon name, empty when there is none.
    virtual std::string UtilisateurSUID(data::TSQLRest& RestVKR, const std::string& LogonName) = 0;
    // When the user row of that logon name exists: DateDerniereConnexion := Maintenant,
    // IsConnecte := IsConnecte, NombreTentativeConnexion := 0, these three columns written.
    virtual void MarqueUtilisateur(data::TSQLRest& RestVKR, const std::string& LogonName, bool IsConnecte,
                                   foundation::TDateTime Maintenant) = 0;
    // A connection event of the row in the back-office journal (ForceCode empty: the journal's
    // own), answering its ID.
    virtual data::TID JournalConnexion(data::TSQLRest& RestVKR, const TSQLConnectee& Connexion,
                                       const std::string& ForceCode, const std::string& Client,
                                       const std::string& VersionClient) = 0;
    // A connection event of the row in the member base's own journal, answering its ID.
    virtual data::TID JournalConnexionBase(data::TSQLRest& RestArdela, const TSQLConnectee& Connexion) = 0;
    // Adds the client and its version to the connection event of that ID.
    virtual void CompleteJournalConnexion(data::TSQLRest& RestVKR, data::TID IdJet, const std::string& Client,
                                          const std::string& VersionClient) = 0;
    virtual void JournalDeconnexion(data::TSQLRest& RestVKR, const std::string& UserSUID, bool IsTimeOut,
                                    data::TID IdJetConnexion, const std::string& BaseSUID) = 0;
};

// What the registry runs with, installed by the server at start-up.
struct TConnecteeEnvironnement {
    std::function<foundation::TDateTime()> Maintenant; // empty: the system clock
    std::shared_ptr<IConnecteeEvenements> Evenements;
    std::string NomHotePortail; // the base SUID of portal rows
};

// The failures of the registry other than those of the ORM.
class EConnectee : public foundation::Error {
public:
    using foundation::Error::Error;
};

// A server session as the registry reads it.
struct TSessionServeur {
    std::string UserLogonName;
    std::string SessionID;
};

// One live session of a user on the server (table "Connectee" of the back-office base): added
// when it opens, refreshed by its keep-alives, removed when it ends, expires or the server
// restarts. Session IDs and logon names compare exactly.
class TSQLConnectee : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLConnectee, data::TSQLRecord)

public:
    std::string LogonName;
    std::string SessionID;
    std::string UserSUID;
    std::string BaseSUID;
    TTypeConnection TypeConnection = TTypeConnection::tc_Inconnu;
    foundation::TDateTime DernierContact;
    foundation::TDateTime PremierContact;
    std::int32_t IdJetConnexionVKR = 0;
    std::int32_t IdJetConnexionArdela = 0;
    std::string Client;

    static void SetEnvironnement(TConnecteeEnvironnement environnement);
    static TConnecteeEnvironnement Environnement();

    static void AjouteConnectionBase(const std::string& BaseSUID, data::TSQLRest& RestVKR,
                                     data::TSQLRest* RestArdela, const TSessionServeur& Session,
                                     TTypeConnection TypeConnection);
    static void AjouteConnectionBase(const std::string& BaseSUID, data::TSQLRest& RestVKR,
                                     data::TSQLRest* RestArdela, const std::string& SessionID,
                                     const std::string& UserLogonName, TTypeConnection TypeConnection);
    static void AjouteConnectionVKR(data::TSQLRest& RestVKR, const std::string& LogonName,
                                    const std::string& Client, const std::string& VersionClient);
    static void AjouteConnectionSystemBase(const std::string& BaseSUID, const std::string& SUIDSuivi,
                                           data::TSQLRest& RestVKR, data::TSQLRest* RestArdela,
                                           TTypeConnection TypeConnection);
    static void MetAJourConnectionPourEviterFermetureDeLaBase(
        data::TSQLRest& RestVKR, data::TSQLRest* RestArdela, const std::string& IDSession,
        const std::string& Client, const std::string& VersionClient, TTypeConnection TypeConnection);
    static void ForceEnVie(data::TSQLRest& RestVKR, const std::string& SUIDSuivi);
    static void MetAJourConnectionVKR(data::TSQLRest& RestVKR, const std::string& LogonName);
    static void SupprimeConnectionBase(data::TSQLRest& RestVKR, data::TSQLRest* RestArdela,
                                       std::int64_t IDSession, bool IsTimeOut);
    static void SupprimeConnectionVKR(data::TSQLRest& RestVKR, const std::string& LogonName, bool IsTimeOut);
    static void GereRedemarrage(data::TSQLRest& RestVKR);
    // Removes the expired rows of the base (of every base when BaseSUID is empty), every one of
    // them with Force; true when a row of the selection stays.
    static bool GereTimeOut(const std::string& BaseSUID, data::TSQLRest& RestVKR, data::TSQLRest* RestArdela,
                            bool Force);
    static void GetListeBaseConnectee(data::TSQLRest& Rest, nlohmann::json& Scope);
    static void GetLogUtilisateurConnecte(data::TSQLRest& Rest, nlohmann::json& Scope);
};

// How long a row lives without a sign of life, in milliseconds.
constexpr double kTimeOutScriptMs = 30000;
constexpr double kTimeOutMs = 1920000;

} // namespace ardela::server
