#pragma once

#include "data/stores/http_transport.h"
#include "session/services/client_rest_service_ardela.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace ardela::data {
class ISignatureService;
class TSQLRestLocal;
} // namespace ardela::data

namespace ardela::server {

// One call of a named service: its base's root and its parameters in the order they came.
struct TServiceRequest {
    std::string Root;
    data::THttpParams Params;
    std::string Body;
    std::string User; // the logon of the session; empty in-process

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

// The server's side of the named services, by service name.
class TServiceRegistry {
public:
    // The process's registry, filled by RegisterServerLayer.
    static TServiceRegistry& Instance();

    void Register(const std::string& name, TServiceHandler handler);
    // A service that a client calls before it logs in: a server serves it without a session.
    void RegisterSansSession(const std::string& name, TServiceHandler handler);
    bool SansSession(const std::string& name) const;
    // A service whose handler is not built on this server: it answers 501.
    void RegisterNonDisponible(const std::string& name);
    bool Contains(const std::string& name) const;

    // The handler's answer; 400 for a refused request, 500 for a failure of the work, 404 for
    // a name that is no service.
    TServiceAnswer Dispatch(const std::string& name, const TServiceRequest& request,
                            data::TSQLRestLocal& base, const TServeurContexte& contexte) const;

private:
    std::map<std::string, TServiceHandler> handlers_;
    std::set<std::string> sansSession_;
};

// The handlers of the services, each under its name.
void RegisterServices(TServiceRegistry& registry);

// Fills the registries of the server layer after those below it, and installs the in-process
// server of the local bases: their signer is the local signature key, their folder the base's.
// Later calls do nothing.
void RegisterServerLayer();

} // namespace ardela::server
