#include "session/services/service_local.h"

#include "session/services/client_rest_service_ardela.h"

#include <mutex>

namespace ardela::session {

namespace {

std::mutex& LocalMutex()
{
    static std::mutex mutex;
    return mutex;
}

TServiceLocal& Installed()
{
    static TServiceLocal service;
    return service;
}

} // namespace

void SetServiceLocal(TServiceLocal service)
{
    std::lock_guard lock(LocalMutex());
    Installed() = std::move(service);
}

const TServiceLocal& ServiceLocal()
{
    std::lock_guard lock(LocalMutex());
    if (!Installed()) {
        throw EServiceArDeLa("Aucun serveur local n'est installé pour les services des bases locales");
    }
    return Installed();
}

} // namespace ardela::session
