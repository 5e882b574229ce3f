/*
 * Runs a listen callback on a thread of its own and ends it through a stop callback, with ended_
 * as the signal between the two threads.
 */
#include "foundation/work/listener_thread.h"

#include <chrono>
#include <utility>

namespace ardela::foundation {

ListenerThread::~ListenerThread()
{
    Stop();
}

void ListenerThread::Start(std::function<void()> listen, std::function<void()> stop)
{
    // Assigning to a std::thread that is still joinable would terminate the program, so an earlier
    // loop is ended first.
    Stop();
    ended_ = false;
    stop_ = std::move(stop);
    thread_ = std::thread([this, listen = std::move(listen)] {
        try {
            listen();
        } catch (...) {
            // The loop's owner sees a dead listener through its failing requests.
        }
        // Set after an exception too; otherwise Stop would loop forever.
        ended_ = true;
    });
}

void ListenerThread::Stop()
{
    if (!thread_.joinable()) {
        return;
    }
    while (!ended_) {
        stop_();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
}

} // namespace ardela::foundation
