#include "server/registration.h"

#include "data/registration.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "exchange/mailing/gere_mailing.h"
#include "foundation/messages/exception_trace.h"
#include "reports/registration.h"
#include "server/directory/directory_services.h"
#include "server/services/services.h"
#include "session/services/service_local.h"

#include <mutex>

namespace ardela::server {

namespace {

// The in-process server of a local base: the folder of its file is the server's folder, its
// session user the logon the connection was opened for.
data::THttpAnswer ServiceLocal(data::TSQLRestLocal& base, const std::string& service,
                               const data::THttpParams& params, const std::string& body)
{
    TServeurContexte contexte{data::SignatureServiceLocale,
                              std::filesystem::path(base.DB().Path()).parent_path(), VersionDeCeServeur()};
    const TServiceAnswer answer = TServiceRegistry::Instance().Dispatch(
        service, {base.Model().Root(), params, body, base.SessionUser(), {}}, base, contexte);
    return {answer.Status, answer.Body};
}

} // namespace

void RegisterServerLayer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        data::RegisterDataLayer();
        reports::RegisterReportsLayer();
        // a send mode that does not fit the records is told to the user, not traced as a crash
        foundation::AjouteExceptionIgnoree<exchange::EEMailException>();
        RegisterServices(TServiceRegistry::Instance());
        session::SetServiceLocal(ServiceLocal);
        session::SetMotDePasseLocal(
            [](const std::string& dossier, const std::string& logon, const std::string& password) {
                EnregistreMotDePasse(dossier, logon, password);
            });
        session::SetCodeSecoursLocal({[](const std::string& dossier, const std::string& logon) {
                                          return NouveauCodeSecours(dossier, logon);
                                      },
                                      [](const std::string& dossier, const std::string& logon,
                                         const std::string& code, const std::string& password) {
                                          return RecupereAvecCodeSecours(dossier, logon, code, password);
                                      }});
    });
}

} // namespace ardela::server
