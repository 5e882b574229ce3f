#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ardela::foundation {

// The one queue through which worker threads hand work to the main thread. The main thread
// drains it: the window layer does so when woken by the hook, and every blocking wait of the
// main thread does so while it waits, so a worker that reports while the main thread waits
// for it cannot deadlock.
class MainThreadDispatcher {
public:
    using Task = std::function<void()>;
    using WakeHook = std::function<void()>;

    // The main thread is the thread that first asks for the instance (the program's start).
    static MainThreadDispatcher& Instance();

    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // Called from any thread, with a task queued: the window layer schedules a Drain().
    void SetWakeHook(WakeHook hook);

    // Queues a task for the main thread and returns at once.
    void Post(Task task);
    // Runs a task on the main thread and waits for it; its exception reaches the caller.
    // On the main thread the task runs at once.
    void Invoke(const Task& task);

    // Main thread: runs the queued tasks, including those they queue; returns how many ran.
    std::size_t Drain();
    // Main thread: drains until `done` holds. `done` is checked under the queue's lock after
    // each Notify(), so whoever makes it true calls Notify() afterwards.
    void ServiceUntil(const std::function<bool()>& done);
    // Wakes ServiceUntil to look at its condition again.
    void Notify();

private:
    MainThreadDispatcher() = default;

    std::thread::id mainThread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> tasks_;
    WakeHook wake_;
};

} // namespace ardela::foundation
