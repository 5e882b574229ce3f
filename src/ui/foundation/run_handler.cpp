/*
 * Funnels exceptions of whatever type into one display call; a guarded handler is owned by its
 * wrapper and reports with an empty context.
 */
#include "ui/foundation/run_handler.h"

#include "foundation/messages/gestion_erreur.h"

namespace ardela::ui {

void RunHandler(const std::function<void()>& handler, const std::string& context)
{
    try {
        handler();
    } catch (...) {
        foundation::AfficheException(context);
    }
}

std::function<void()> Guarded(std::function<void()> handler)
{
    return [handler = std::move(handler)] { RunHandler(handler); };
}

} // namespace ardela::ui
