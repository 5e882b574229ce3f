#pragma once

// The login road on one server session and on all of them: the directory connection, the
// attempt count and the account checks, the user's bases, their mount on the server.

#include "foundation/core/date_time.h"
#include "foundation/core/value.h"
#include "foundation/errors/error.h"
#include "session/login/db_list.h"
#include "session/services/client_rest_service_ardela.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {
class TQDConnection;
class TQDSession;
class TQDSessionManager;
} // namespace ardela::data

namespace ardela::session {

class EBaseManager : public foundation::Error {
public:
    using Error::Error;
};

class TBaseManager {
public:
    TBaseManager(data::TQDSession& Session, std::string BaseName);
    ~TBaseManager();
    TBaseManager(const TBaseManager&) = delete;
    TBaseManager& operator=(const TBaseManager&) = delete;

    data::TQDSession& Session() const { return FSession; }
    // The directory connection, made and logged on at first use.
    data::TQDConnection& Connection();
    bool IsValide() const { return FIsValide; }

    // The attempt count and the account checks of the logon; true, or the program ends. On the
    // local server every refusal, a lock-out too, raises EBaseManager with the server's reason.
    bool TestValiditeConnexion(const std::string& u, const std::string& EmailUtilisateur);
    // Counts one logon attempt on the server: the count, or -1 when the server gave none.
    int incNombreTentativeConnexion(const std::string& u, const std::string& EmailUtilisateur);

    // The user's bases as lines of List (titles, each line owning its entry); answers the
    // number of lines List holds.
    int ListeBase(TListeBases& List, bool AutoClear, const std::string& Filtre);
    static void ListeBaseClear(TListeBases& List) { List.clear(); }

    // Mounts the base, then makes the open base on it; none when the mount failed.
    std::shared_ptr<TBase> ConnexionToBase(const TSQLDbList& BaseInfo);
    // Three calls of `MonterBDD` at most; raises EBaseManager when none succeeded. Only a server
    // session and the local server mount: false on any other.
    bool MonterBase(const std::string& DBName);

    TVersionRec Version();

    // The entry of a base: by its title ("Titre like ?") or by its name; none when there is none.
    std::unique_ptr<TSQLDbList> InfoBase(const std::string& BaseName);
    std::unique_ptr<TSQLDbList> InfoBaseParDBName(const std::string& DBName);
    // True when the base was not locked before.
    bool Lock(const std::string& DBName, const std::string& message = {})
    {
        return MetAJourVerrou(DBName, true, message);
    }
    void UnLock(const std::string& DBName) { MetAJourVerrou(DBName, false, {}); }
    // The title of the base of that title becomes NewName.
    void RenommerBase(const std::string& BaseName, const std::string& NewName);
    // The same for an open base: its entry by its title, its lock by its name; renaming it
    // renames the open base too.
    std::unique_ptr<TSQLDbList> InfoBase(const TBase& Base);
    bool Lock(const TBase& Base);
    void UnLock(const TBase& Base);
    void RenommerBase(TBase& Base, const std::string& NewName);

    // Recent: at most 730 whole days since the last change of password (before 2000: since the
    // last change of the row).
    static bool MotDePasseRecent(foundation::TDateTime DateDernierChangementMdp,
                                 foundation::TDateTime DateDerniereModif, foundation::TDateTime Maintenant);
    // The server's clause of the user's bases, refused when it is not one condition whose values
    // are written inline: no statement end, comment, named parameter or "?" of its own, and
    // balanced parentheses, so that the conditions the client adds cannot be undone by it.
    static void VerifieClauseServeur(const std::string& clause);

private:
    std::vector<std::unique_ptr<TSQLDbList>> ListeBaseServeur(const std::string& Filtre);
    // The directory's `Base` rows of the condition, as entries.
    std::vector<std::unique_ptr<TSQLDbList>> LitBases(const std::string& where,
                                                      const std::vector<foundation::Value>& valeurs);
    // The `DbList` rows of a local directory.
    std::vector<std::unique_ptr<TSQLDbList>> LitDbList(const std::string& where,
                                                       const std::vector<foundation::Value>& valeurs);
    std::unique_ptr<TSQLDbList> Premiere(const char* champ, const std::string& valeur);
    // Writes the lock only when it changes; true when it changed.
    bool MetAJourVerrou(const std::string& DBName, bool Locked, const std::string& message);
    std::vector<std::unique_ptr<TSQLDbList>> ListeBaseLocale(const std::string& Filtre);
    bool EstServeur() const;
    // A server or the local server: the directory is reached through the directory services.
    bool ParServices() const;
    // The logon of the local server, which no HTTP login makes; raises EBaseManager when refused.
    void Authentifie(data::TQDConnection& connection) const;

    data::TQDSession& FSession;
    std::string FBaseName;
    std::unique_ptr<data::TQDConnection> FConnection;
    bool FIsValide = true;
};

// One base manager per session of the session manager, kept in step with it.
class TMultiBaseManager {
public:
    TMultiBaseManager(data::TQDSessionManager& Sessions, std::string BaseName, int AVersion);
    ~TMultiBaseManager();
    TMultiBaseManager(const TMultiBaseManager&) = delete;
    TMultiBaseManager& operator=(const TMultiBaseManager&) = delete;

    std::size_t Count() const { return FBaseManager.size(); }
    TBaseManager& GetBaseManager(std::size_t index) const { return *FBaseManager.at(index); }
    TBaseManager* findBySessionName(const std::string& Nom) const;
    TBaseManager* findBySession(const data::TQDSession* Session) const;
    int Version() const { return FVersion; }
    void SetVersion(int value);

    // The lines of every base manager, in order; answers the sum of their results.
    int ListeBase(TListeBases& List, const std::string& Filtre);

private:
    void Reconstruit();

    data::TQDSessionManager& FSessions;
    std::vector<std::unique_ptr<TBaseManager>> FBaseManager;
    std::string FBaseName;
    int FVersion;
};

// The process's session manager and the multi-base manager over it ("ardela", version 0), made
// at first use; `LibereGestionnaires` frees the second, then the first.
data::TQDSessionManager& GetSessionManager();
TMultiBaseManager& GetMultiBaseManager();
void LibereGestionnaires();

// Puts EBaseManager on the ignore list of the exception trace; once, at start-up.
void RegisterBaseManager();

} // namespace ardela::session
