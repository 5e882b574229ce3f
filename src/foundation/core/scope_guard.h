#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace ardela::foundation {

// Guards for calls that come in pairs: the second call is made however the scope is left, so an
// error between the two cannot leave the pair half done.

// Runs an undo action when the scope is left, unless dismissed. The action undoes a step that
// failed: it cannot fail, or its failure must not hide the error that made it run, so what it
// raises is dropped.
template <typename Action>
class ScopeGuard {
public:
    explicit ScopeGuard(Action action) noexcept(std::is_nothrow_move_constructible_v<Action>)
        : action_(std::move(action))
    {}
    ~ScopeGuard() noexcept
    {
        if (!active_) {
            return;
        }
        try {
            action_();
        } catch (...) {
        }
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    // The guarded work is done: nothing to undo.
    void Dismiss() noexcept { active_ = false; }

private:
    Action action_;
    bool active_ = true;
};

// Calls `Begin` on the object now and `End` when the scope is left. Left normally, a failure of
// `End` raises as the plain call would; left by an error, it is dropped, since that error is the
// one the caller must see.
template <typename T, void (T::*Begin)(), void (T::*End)()>
class PairGuard {
public:
    explicit PairGuard(T& target) : target_(target) { (target_.*Begin)(); }
    ~PairGuard() noexcept(false)
    {
        if (std::uncaught_exceptions() == unwinding_) {
            (target_.*End)();
            return;
        }
        try {
            (target_.*End)();
        } catch (...) {
        }
    }
    PairGuard(const PairGuard&) = delete;
    PairGuard& operator=(const PairGuard&) = delete;

private:
    T& target_;
    int unwinding_ = std::uncaught_exceptions();
};

// BeginUpdate / EndUpdate, the update counter of datasets and lists.
template <typename T>
using UpdateGuard = PairGuard<T, &T::BeginUpdate, &T::EndUpdate>;

} // namespace ardela::foundation
