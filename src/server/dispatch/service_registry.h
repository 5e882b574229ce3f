#pragma once

#include "data/model/sql_droits_secteur.h"
#include "data/stores/http_transport.h"
#include "session/services/client_rest_service_ardela.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class ISignatureService;
class TSQLAuthUser;
class TSQLRestLocal;
} // namespace ardela::data

namespace ardela::server {

// The session's user as the base knows it: its row of the base's user table.
struct TUtilisateurSession {
    data::TID ID = 0;
    std::string SUID;
    std::string LogonName;
};

// One call of a named service: its base's root and its parameters in the order they came.
struct TServiceRequest {
    std::string Root;
    data::THttpParams Params;
    std::string Body;
    std::string User; // the logon of the session; empty without one
    // Filled by the registry's authorisation from the session and the base, never from the
    // request; empty for a service served without a user.
    TUtilisateurSession Utilisateur;

    // The first parameter of that name, empty when there is none.
    std::string Param(const std::string& name) const;
};

// The status and body that the server answers, as docs/protocol.md gives them.
struct TServiceAnswer {
    int Status = 200;
    std::string Body;
    std::string ContentType = "application/json";

    static TServiceAnswer Result(const nlohmann::ordered_json& result);
    static TServiceAnswer Json(const nlohmann::ordered_json& body);
    static TServiceAnswer Error(int status, const std::string& message);
};

// A request the service refuses (missing or malformed parameter): answered 400.
class ERequeteService : public foundation::Error {
public:
    using Error::Error;
};

// The parameters of a request, each read or refused (ERequeteService) as what it must be: a
// whole decimal integer, a text not empty, a JSON object, an identifier that may name a file
// or a folder of the server and so is never a path ([A-Za-z0-9_-]+).
std::int64_t Entier(const TServiceRequest& request, const std::string& name);
std::string Texte(const TServiceRequest& request, const std::string& name);
nlohmann::ordered_json Objet(const TServiceRequest& request, const std::string& name);
std::string Identifiant(const TServiceRequest& request, const std::string& name);

// What a server lends its handlers besides the base: its signer (never its key) and its folder,
// where its own store (jobs, questionnaire answers, update logs) and the signed files live.
struct TServeurContexte {
    std::function<std::unique_ptr<data::ISignatureService>()> Signataire;
    std::filesystem::path Dossier;
    session::TVersionRec Version;
};

// The version record of this build: its program version and the reference base "BP".
session::TVersionRec VersionDeCeServeur();

using TServiceHandler =
    std::function<TServiceAnswer(const TServiceRequest&, data::TSQLRestLocal& base, const TServeurContexte&)>;

// The rights an action needs, by set, as the client's rights check takes them: all of them, or
// with `UnSeul` any one of them.
struct TDroitsRequis {
    data::TDroitsAdmin Admin;
    data::TDroitsCompta Compta;
    data::TDroitsFichier Fichier;
    data::TDroitsSpecifique Specifique;
    bool UnSeul = false;
};

// The first right of the sets that the effective rights lack, in the order of the client's list
// (administration, accounting, file, specific); empty when they hold what is needed.
std::string DroitManquant(const TDroitsRequis& requis, const data::TSQLDroitsSecteur& droits);

// What a handler asks of the session before it runs, declared with its registration; the
// registry checks it for every call, on both kinds.
struct TAutorisation {
    enum class TNiveau {
        SansSession, // called before a login
        Session,     // any session of the base
        Utilisateur, // the session's logon is an active user of the base
        Droits,      // and holds the rights on every sector the request acts on
    };
    TNiveau Niveau = TNiveau::Droits;
    TDroitsRequis Droits;
    // The rights when they depend on the request (a job's kind); then `Droits` is not read.
    std::function<TDroitsRequis(const TServiceRequest&)> DroitsSelon;
    // The sectors the request acts on, read from the base (a refused request raises
    // ERequeteService); none: the rights are those of sector 1.
    std::function<std::vector<data::TID>(const TServiceRequest&, data::TSQLRestLocal&)> Secteurs;

    static TAutorisation SansSession();
    static TAutorisation Session();
    static TAutorisation Utilisateur();
    static TAutorisation Admin(data::TDroitAdmin droit);
    static TAutorisation Specifique(data::TDroitSpecifique droit);
};

// The user rows and rights that the authorisation reads: the row of the logon in the first user
// table of the base's model (logons compare exactly, as the login does), none without one.
std::unique_ptr<data::TSQLAuthUser> UtilisateurAuth(data::TSQLRestLocal& base, const std::string& logonName);

// The server's side of the named services, by service name.
class TServiceRegistry {
public:
    // The process's registry, filled by RegisterServerLayer (server/registration.h).
    static TServiceRegistry& Instance();

    void Register(const std::string& name, TServiceHandler handler, TAutorisation autorisation);
    // Whether a server serves the service without a session (a client calls it before it logs in).
    bool SansSession(const std::string& name) const;
    // A service whose handler is not built on this server: it answers 501 to the sessions that
    // the declared rights admit.
    void RegisterNonDisponible(const std::string& name, TAutorisation autorisation);
    bool Contains(const std::string& name) const;

    // The handler's answer once the session is admitted: 401 without a session, 403 for a logon
    // that is no user of the base or lacks a right; 400 for a refused request, 500 for a failure
    // of the work, 404 for a name that is no service.
    TServiceAnswer Dispatch(const std::string& name, TServiceRequest request, data::TSQLRestLocal& base,
                            const TServeurContexte& contexte) const;

    // The work that each request does on its base before the handler runs (the generations
    // that died with an earlier process end there), set with the handlers.
    using TAvantService = std::function<void(data::TSQLRestLocal& base, const TServeurContexte&)>;
    void SetAvantService(TAvantService avant);

private:
    struct TService {
        TServiceHandler Handler;
        TAutorisation Autorisation;
    };
    std::map<std::string, TService> services_;
    TAvantService avantService_;
};

} // namespace ardela::server
