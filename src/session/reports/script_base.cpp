/*
 * Calls the destroy callback while the engine is still whole; script events do nothing.
 */
#include "session/reports/script_base.h"

namespace ardela::session {

TScriptBase::~TScriptBase()
{
    if (FOnDestroy) {
        FOnDestroy(*this);
    }
}

void TScriptBase::RunEvent(const std::string& /*EventName*/, foundation::Value& /*Result*/) {}

} // namespace ardela::session
