#include "standin_services.h"

#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "standin_signature.h"

namespace ardela::standin {

ServiceAnswer ServeurService(const std::filesystem::path& root, const ServiceCall& call,
                             data::TSQLRestLocal& base)
{
    server::RegisterServerLayer();
    // The signer is made inside the lambda, so the key file is read only when this callable is
    // invoked.
    const server::TServeurContexte contexte{
        [signature = StandinSignature(root)] { return signature.Signataire(); }, root,
        server::VersionDeCeServeur()};
    const auto answer = server::TServiceRegistry::Instance().Dispatch(
        call.Name, {call.Root, call.Params, call.Body, call.User, {}}, base, contexte);
    return {answer.Status, answer.Body, answer.ContentType};
}

} // namespace ardela::standin
