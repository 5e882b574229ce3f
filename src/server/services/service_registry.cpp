/*
 * Turns a named service call into an answer with a status and a body. Registration fills a table
 * of handlers by name; dispatch looks the name up, runs the start-up work of the base if it is
 * due, then calls the handler. Handlers read their parameters through helpers that throw on bad
 * input, and dispatch turns those exceptions into error answers. No lock guards the table, so
 * registration must be over before threads dispatch. Local bases take the same path through an
 * in-process function installed last.
 */
#include "server/services/service_registry.h"

#include "data/audit/signature_service.h"
#include "data/model/registration.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/platform/build_version.h"
#include "foundation/text/regex.h"
#include "server/services/genere_compta.h"
#include "session/services/service_local.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <mutex>
#include <set>

namespace ardela::server {

std::string TServiceRequest::Param(const std::string& name) const
{
    for (const auto& [key, value] : Params) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

std::int64_t Entier(const TServiceRequest& request, const std::string& name)
{
    // The whole text must be one number: "-12" gives -12, while "12a", "+12", " 12" and a value
    // beyond 64 bits are refused.
    const std::string text = request.Param(name);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw ERequeteService("Paramètre " + name + " entier attendu");
    }
    return value;
}

std::string Texte(const TServiceRequest& request, const std::string& name)
{
    std::string text = request.Param(name);
    // Param gives an empty text for a missing name too, so both cases are refused alike.
    if (text.empty()) {
        throw ERequeteService("Paramètre " + name + " attendu");
    }
    return text;
}

nlohmann::ordered_json Objet(const TServiceRequest& request, const std::string& name)
{
    // Text that is not JSON throws the library's own exception here, which Dispatch also answers
    // with 400.
    auto json = nlohmann::ordered_json::parse(Texte(request, name));
    if (!json.is_object()) {
        throw ERequeteService("Paramètre " + name + " : objet JSON attendu");
    }
    return json;
}

std::string Identifiant(const TServiceRequest& request, const std::string& name)
{
    // Built once, on the first call. The match covers the whole text, so "a/b" and ".." are
    // refused, having characters outside the set.
    static const foundation::Regex kIdentifiant("[A-Za-z0-9_-]+");
    std::string text = Texte(request, name);
    if (!kIdentifiant.FullMatch(text)) {
        throw ERequeteService("Paramètre " + name + " invalide");
    }
    return text;
}

TServiceAnswer TServiceAnswer::Result(const nlohmann::ordered_json& result)
{
    return Json(nlohmann::ordered_json{{"result", result}});
}

TServiceAnswer TServiceAnswer::Json(const nlohmann::ordered_json& body)
{
    return {200, body.dump()};
}

// Invalid bytes are replaced because a strict dump would throw, and Dispatch calls this from its
// catch blocks, where a new exception would escape to its caller.
TServiceAnswer TServiceAnswer::Error(int status, const std::string& message)
{
    // the message may quote the request's bytes, which need not be UTF-8
    return {status, nlohmann::ordered_json{{"errorCode", status}, {"errorText", message}}.dump(
                        -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

session::TVersionRec VersionDeCeServeur()
{
    return {foundation::build::kFileVersion, {}, {}, {}, "BP"};
}

TServiceRegistry& TServiceRegistry::Instance()
{
    static TServiceRegistry registry;
    return registry;
}

void TServiceRegistry::Register(const std::string& name, TServiceHandler handler)
{
    // A name registered again takes the new handler in place of the old one.
    handlers_[name] = std::move(handler);
}

void TServiceRegistry::RegisterSansSession(const std::string& name, TServiceHandler handler)
{
    Register(name, std::move(handler));
    sansSession_.insert(name);
}

bool TServiceRegistry::SansSession(const std::string& name) const
{
    return sansSession_.contains(name);
}

void TServiceRegistry::RegisterNonDisponible(const std::string& name)
{
    // The name is captured by copy, since the handler outlives this call.
    Register(name, [name](const TServiceRequest&, data::TSQLRestLocal&, const TServeurContexte&) {
        return TServiceAnswer::Error(501, "Service " + name + " non disponible sur ce serveur");
    });
}

bool TServiceRegistry::Contains(const std::string& name) const
{
    return handlers_.contains(name);
}

namespace {

// The first request that a server process serves on a base is its start for that base: the
// generation requests whose workers died with an earlier process end in error there.
void TermineGenerationsAuPremierService(data::TSQLRestLocal& base, const TServeurContexte& contexte)
{
    static std::mutex mutex;
    static std::set<std::string> vues;
    {
        // The lock covers only the set of paths, so the work on one base does not hold up requests
        // on others.
        const std::lock_guard lock(mutex);
        if (!vues.insert(base.DB().Path()).second) {
            return;
        }
    }
    TermineGenerationsInterrompues(base, contexte);
}

} // namespace

TServiceAnswer TServiceRegistry::Dispatch(const std::string& name, const TServiceRequest& request,
                                          data::TSQLRestLocal& base, const TServeurContexte& contexte) const
{
    const auto found = handlers_.find(name);
    if (found == handlers_.end()) {
        return TServiceAnswer::Error(404, "Service " + name + " inconnu");
    }
    // The start-up work is inside the try as well, so its failure is answered like a handler's.
    // The specific catches come before std::exception, which would otherwise turn a refused
    // request into a 500.
    try {
        TermineGenerationsAuPremierService(base, contexte);
        return found->second(request, base, contexte);
    } catch (const ERequeteService& e) {
        return TServiceAnswer::Error(400, e.what());
    } catch (const nlohmann::json::exception& e) {
        return TServiceAnswer::Error(400, std::string("Paramètre JSON illisible : ") + e.what());
    } catch (const std::exception& e) {
        return TServiceAnswer::Error(500, e.what());
    }
}

namespace {

// The in-process server of a local base: the folder of its file is the server's folder.
data::THttpAnswer ServiceLocal(data::TSQLRestLocal& base, const std::string& service,
                               const data::THttpParams& params, const std::string& body)
{
    TServeurContexte contexte{data::SignatureServiceLocale,
                              std::filesystem::path(base.DB().Path()).parent_path(), VersionDeCeServeur()};
    // Dispatch answers an unknown service or a failed handler with a status, so local callers read
    // errors as they would from a remote server.
    const TServiceAnswer answer = TServiceRegistry::Instance().Dispatch(
        service, {base.Model().Root(), params, body, {}}, base, contexte);
    return {answer.Status, answer.Body};
}

} // namespace

void RegisterServerLayer()
{
    static std::once_flag once;
    // The in-process function is installed after the handlers are registered, so a call through it
    // finds the registry filled.
    std::call_once(once, [] {
        data::RegisterDataLayer();
        RegisterServices(TServiceRegistry::Instance());
        session::SetServiceLocal(ServiceLocal);
    });
}

} // namespace ardela::server
