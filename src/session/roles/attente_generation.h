#pragma once

// How the client waits for a generation request that the server runs: the clock and the pause
// between two reads of its row, the progress it reports into, and the person's wish to stop
// waiting.

#include <chrono>
#include <functional>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::session {

// Tests drive the clock and the pause; empty ones are the steady clock and a real sleep. The
// wait never processes window events itself: it marks the work as running, and the progress
// reports (or a pause that the window layer gives) let it repaint without starting another
// action.
struct TAttenteGeneration {
    std::function<std::chrono::milliseconds()> Horloge;
    std::function<void(std::chrono::milliseconds)> Pause;
    foundation::TProgress* Progress = nullptr; // the caller's progress, may be none
    // Each new position of the step that shows the server's progress.
    std::function<void(int)> OnAvancement;
    // Read before each pause: true stops the wait (the request goes on on the server).
    std::function<bool()> Abandon;
};

} // namespace ardela::session
