#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace ardela::foundation {

// Runs a server's blocking listen loop on its own thread. Stopping repeats the server's stop
// call until the loop has ended: a stop that comes before the loop has started is otherwise
// ignored by the server, and the join would then wait forever.
class ListenerThread {
public:
    ListenerThread() = default;
    ~ListenerThread();

    ListenerThread(const ListenerThread&) = delete;
    ListenerThread& operator=(const ListenerThread&) = delete;

    void Start(std::function<void()> listen, std::function<void()> stop);
    void Stop();

private:
    std::thread thread_;
    std::function<void()> stop_;
    std::atomic<bool> ended_{false};
};

} // namespace ardela::foundation
