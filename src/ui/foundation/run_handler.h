#pragma once

#include <functional>
#include <string>

// What a window does with the failure of a click, a menu command or a timer's work: the event
// loop must never see an exception, and the person sees every failure the same way.
namespace ardela::ui {

// Runs the handler; what it raises is shown by foundation's AfficheException (an `EAbort` is the
// user's own cancel and shows nothing), `context` in front of a message that has no code.
void RunHandler(const std::function<void()>& handler, const std::string& context = {});

// The handler wrapped in RunHandler, for a connect.
std::function<void()> Guarded(std::function<void()> handler);

} // namespace ardela::ui
