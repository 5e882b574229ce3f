/*
 * Keeps the login settings and two hooks for the whole process, each in a static local made on the
 * first call of its accessor. Start-up fills them through the setters and the login code reads
 * them back later. Settings are checked before they are stored; hooks are stored as given.
 */
#include "session/login/reglages_connexion.h"

#include "session/login/server_list.h"

#include <cstdlib>
#include <utility>

namespace ardela::session {
namespace {

constexpr std::size_t kConnectionKeyLength = 63;

TReglagesConnexion& Reglages()
{
    static TReglagesConnexion reglages;
    return reglages;
}

TFinDuProgramme& Fin()
{
    static TFinDuProgramme hook;
    return hook;
}

TCreeBase& Creation()
{
    static TCreeBase hook;
    return hook;
}

} // namespace

const TReglagesConnexion& ReglagesConnexion()
{
    return Reglages();
}

void SetReglagesConnexion(TReglagesConnexion reglages)
{
    if (!reglages.CleConnexion.empty() && reglages.CleConnexion.size() != kConnectionKeyLength) {
        throw EServerList("La clé de connexion doit compter " + std::to_string(kConnectionKeyLength) +
                          " caractères");
    }
    if (!reglages.AdresseServeurEnLigne.empty()) {
        const auto address = ParseServerAddress(reglages.AdresseServeurEnLigne);
        if (!address || !address->Https) {
            throw EServerList("L'adresse du serveur en ligne doit être une adresse https : " +
                              reglages.AdresseServeurEnLigne);
        }
    }
    // Reached only once both checks pass, so a refused key or address leaves the former settings
    // whole.
    Reglages() = std::move(reglages);
}

void SetFinDuProgramme(TFinDuProgramme hook)
{
    Fin() = std::move(hook);
}

void FinDuProgramme(int code)
{
    if (Fin()) {
        Fin()(code);
    }
    std::exit(code);
}

void SetCreeBase(TCreeBase hook)
{
    Creation() = std::move(hook);
}

// The function is empty until a hook is set, and calling an empty std::function raises
// std::bad_function_call.
const TCreeBase& CreeBase()
{
    return Creation();
}

} // namespace ardela::session
