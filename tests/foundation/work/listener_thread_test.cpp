#include "foundation/work/listener_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace ardela::foundation {
namespace {

// A listen loop that ignores a stop coming before it has started, as the HTTP server does.
struct LateStartingLoop {
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};

    void Listen()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running = true;
        while (!stopRequested) {
            std::this_thread::yield();
        }
        running = false;
    }
    void Stop()
    {
        if (running) {
            stopRequested = true;
        }
    }
};

TEST(ListenerThread, AStopBeforeTheLoopHasStartedStillEndsIt)
{
    LateStartingLoop loop;
    {
        ListenerThread listener;
        listener.Start([&] { loop.Listen(); }, [&] { loop.Stop(); });
        listener.Stop();
        EXPECT_FALSE(loop.running);
        listener.Stop();
    }
    EXPECT_TRUE(loop.stopRequested);
}

} // namespace
} // namespace ardela::foundation
