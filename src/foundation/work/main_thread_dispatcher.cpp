/*
 * Tasks enter a mutex-guarded queue and leave it in order through Drain. Post adds one and signals
 * in two ways: the condition variable reaches a main thread waiting in ServiceUntil, the hook one
 * that is not. Invoke builds on Post and blocks on a future.
 */
#include "foundation/work/main_thread_dispatcher.h"

#include <exception>
#include <future>
#include <memory>

namespace ardela::foundation {

MainThreadDispatcher& MainThreadDispatcher::Instance()
{
    static MainThreadDispatcher dispatcher;
    return dispatcher;
}

void MainThreadDispatcher::SetWakeHook(WakeHook hook)
{
    std::lock_guard lock(mutex_);
    wake_ = std::move(hook);
}

void MainThreadDispatcher::Post(Task task)
{
    WakeHook wake;
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        // Copied under the lock but called after its release, so the hook may itself post or drain
        // without locking the mutex twice.
        wake = wake_;
    }
    changed_.notify_all();
    if (wake) {
        wake();
    }
}

void MainThreadDispatcher::Invoke(const Task& task)
{
    if (IsMainThread()) {
        task();
        return;
    }
    // Shared with the task, so that nothing of the caller's frame is touched once the caller
    // has been released.
    auto finished = std::make_shared<std::promise<void>>();
    auto result = finished->get_future();
    Post([task, finished] {
        try {
            task();
            finished->set_value();
        } catch (...) {
            finished->set_exception(std::current_exception());
        }
    });
    result.get();
}

std::size_t MainThreadDispatcher::Drain()
{
    std::size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) {
                return ran;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The lock is free here, so the task may post others. If it throws, the remaining tasks
        // stay queued for the next drain.
        task();
        ++ran;
    }
}

void MainThreadDispatcher::ServiceUntil(const std::function<bool()>& done)
{
    for (;;) {
        Drain();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !tasks_.empty() || done(); });
        // An empty queue after the wait means that done held; otherwise the queued tasks run
        // first.
        if (tasks_.empty()) {
            return;
        }
    }
}

void MainThreadDispatcher::Notify()
{
    {
        // Taking the lock for a moment keeps the signal from falling between the waiter's check of
        // its condition and its sleep, where it would be lost.
        std::lock_guard lock(mutex_);
    }
    changed_.notify_all();
}

} // namespace ardela::foundation
