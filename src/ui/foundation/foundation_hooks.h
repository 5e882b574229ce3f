#pragma once

namespace ardela::ui {

// Connects the engine's waiting points to Qt for the lifetime of the object: the progress
// pump processes pending events, the main-thread dispatcher is drained from the event loop,
// and the waiting cursor is the application's override cursor. Made once, on the main thread,
// after the QApplication.
class FoundationHooks {
public:
    FoundationHooks();
    ~FoundationHooks();
    FoundationHooks(const FoundationHooks&) = delete;
    FoundationHooks& operator=(const FoundationHooks&) = delete;
};

} // namespace ardela::ui
