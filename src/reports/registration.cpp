/*
 * Hooks the report functions, the script module and the script factory into the program.
 */
#include "reports/registration.h"

#include "reports/script/adaptateurs_script.h"
#include "reports/script/fonctions_etat.h"
#include "reports/script/script_etat.h"

#include <mutex>

namespace ardela::reports {

void RegisterReportsLayer()
{
    static std::once_flag once;
    // Threads arriving together wait for the first one; if a step throws, the next call tries
    // again.
    std::call_once(once, [] {
        RegisterFonctionsEtat();
        RegisterAdaptateursScript();
        session::InstallFabriqueScriptEtat([](const session::ContexteScriptEtat& Contexte) {
            return std::make_unique<TScriptEtat>(Contexte);
        });
    });
}

} // namespace ardela::reports
