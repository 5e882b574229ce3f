#pragma once

namespace ardela::foundation {

// Whether an operation runs under a progress window. While it does, screen code must not
// close the base or open another screen beneath it. Main thread only.
class WorkRunning {
public:
    static bool IsRunning();

    // Marks work as running for its lifetime; scopes nest.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

} // namespace ardela::foundation
