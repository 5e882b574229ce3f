#include "server/services/service_registry.h"

#include "data/audit/signature_service.h"
#include "data/model/registration.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/platform/build_version.h"
#include "session/services/service_local.h"

#include <nlohmann/json.hpp>

#include <mutex>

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

TServiceAnswer TServiceAnswer::Result(const nlohmann::ordered_json& result)
{
    return Json(nlohmann::ordered_json{{"result", result}});
}

TServiceAnswer TServiceAnswer::Json(const nlohmann::ordered_json& body)
{
    return {200, body.dump()};
}

TServiceAnswer TServiceAnswer::Error(int status, const std::string& message)
{
    return {status, nlohmann::ordered_json{{"errorCode", status}, {"errorText", message}}.dump()};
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
    handlers_[name] = std::move(handler);
}

void TServiceRegistry::RegisterNonDisponible(const std::string& name)
{
    Register(name, [name](const TServiceRequest&, data::TSQLRestLocal&, const TServeurContexte&) {
        return TServiceAnswer::Error(501, "Service " + name + " non disponible sur ce serveur");
    });
}

bool TServiceRegistry::Contains(const std::string& name) const
{
    return handlers_.contains(name);
}

TServiceAnswer TServiceRegistry::Dispatch(const std::string& name, const TServiceRequest& request,
                                          data::TSQLRestLocal& base, const TServeurContexte& contexte) const
{
    const auto found = handlers_.find(name);
    if (found == handlers_.end()) {
        return TServiceAnswer::Error(404, "Service " + name + " inconnu");
    }
    try {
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
    const TServiceAnswer answer = TServiceRegistry::Instance().Dispatch(
        service, {base.Model().Root(), params, body, {}}, base, contexte);
    return {answer.Status, answer.Body};
}

} // namespace

void RegisterServerLayer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        data::RegisterDataLayer();
        RegisterServices(TServiceRegistry::Instance());
        session::SetServiceLocal(ServiceLocal);
    });
}

} // namespace ardela::server
