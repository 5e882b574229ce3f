/*
 * Holds the handlers that the server layer installs for local bases: named services, passwords and
 * recovery codes. Each kind has one process-wide slot, written by its setter and read by its
 * getter under a shared mutex. Installation must come before the first getter call, which
 * otherwise raises EServiceArDeLa.
 */
#include "session/services/service_local.h"

#include "data/connection/qd_session.h"
#include "session/services/client_rest_service_ardela.h"

#include <algorithm>
#include <mutex>

namespace ardela::session {

namespace {

std::mutex& LocalMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A function-local static is created at its first use, so installing does not depend on the
// initialisation order of other source files.
TServiceLocal& Installed()
{
    static TServiceLocal service;
    return service;
}

TMotDePasseLocal& MotDePasseInstalle()
{
    static TMotDePasseLocal enregistre;
    return enregistre;
}

TCodeSecoursLocal& CodeSecoursInstalle()
{
    static TCodeSecoursLocal code;
    return code;
}

} // namespace

bool EstServeurLocal(const data::TQDSession& session)
{
    // Both conditions count: another protocol carrying the marker is refused, and so is a local
    // session without it.
    return session.Protocol == data::TProtocol::SynopseLocal &&
           std::find(session.Properties.begin(), session.Properties.end(), kProprieteServeurLocal) !=
               session.Properties.end();
}

void SetServiceLocal(TServiceLocal service)
{
    std::lock_guard lock(LocalMutex());
    // Replaces the former handler; installing an empty function makes the getter raise again.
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

void SetMotDePasseLocal(TMotDePasseLocal enregistre)
{
    std::lock_guard lock(LocalMutex());
    MotDePasseInstalle() = std::move(enregistre);
}

const TMotDePasseLocal& MotDePasseLocal()
{
    std::lock_guard lock(LocalMutex());
    if (!MotDePasseInstalle()) {
        throw EServiceArDeLa("Aucun serveur local n'est installé pour les mots de passe des bases locales");
    }
    return MotDePasseInstalle();
}

void SetCodeSecoursLocal(TCodeSecoursLocal code)
{
    std::lock_guard lock(LocalMutex());
    CodeSecoursInstalle() = std::move(code);
}

const TCodeSecoursLocal& CodeSecoursLocal()
{
    std::lock_guard lock(LocalMutex());
    // The two functions work as a pair, so a struct with just one of them filled counts as not
    // installed.
    if (!CodeSecoursInstalle().Nouveau || !CodeSecoursInstalle().Recupere) {
        throw EServiceArDeLa("Aucun serveur local n'est installé pour les codes de secours");
    }
    return CodeSecoursInstalle();
}

} // namespace ardela::session
