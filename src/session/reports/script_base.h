#pragma once

#include "foundation/core/value.h"

#include <functional>
#include <string>

namespace ardela::session {

class IBaseComptable;

// The script engine of one open base. No script event runs in this version: an event leaves
// the caller's result as it was given.
class TScriptBase {
public:
    using TOnDestroy = std::function<void(TScriptBase&)>;

    explicit TScriptBase(IBaseComptable& Base) : fBase(Base) {}
    ~TScriptBase();
    TScriptBase(const TScriptBase&) = delete;
    TScriptBase& operator=(const TScriptBase&) = delete;

    IBaseComptable& Base() const { return fBase; }
    // Told when the engine goes, whoever releases it.
    void SetOnDestroy(TOnDestroy value) { FOnDestroy = std::move(value); }
    const TOnDestroy& OnDestroy() const { return FOnDestroy; }

    // Runs the script event EventName; Result keeps the value the caller gave it.
    void RunEvent(const std::string& EventName, foundation::Value& Result);

private:
    IBaseComptable& fBase;
    TOnDestroy FOnDestroy;
};

} // namespace ardela::session
