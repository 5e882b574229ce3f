#include "session/login/reglages_connexion.h"

#include <cstdlib>
#include <utility>

namespace ardela::session {
namespace {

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

const TCreeBase& CreeBase()
{
    return Creation();
}

} // namespace ardela::session
