/*
 * Runs a descendant's Execute on a worker thread and brings its progress and failures to the main
 * thread. Handlers go through the dispatcher's Invoke, so the worker stands still until they
 * return. Run marks the end and wakes the dispatcher, while Join services the queue up to that
 * point and then joins the thread.
 */
#include "foundation/work/util_thread.h"

#include "foundation/errors/error.h"
#include "foundation/work/main_thread_dispatcher.h"

#include <utility>

namespace ardela::foundation {

namespace {

constexpr std::uint32_t kPercentScale = 100;

} // namespace

TUtilThread::~TUtilThread()
{
    TerminateAndWait();
}

void TUtilThread::TerminateAndWait() noexcept
{
    // This only raises a flag. The wait lasts until Execute returns, so a long Execute has to poll
    // Terminated().
    Terminate();
    for (;;) {
        try {
            Join();
            return;
        } catch (...) {
            // A task queued by other code failed while this wait ran it; keep waiting, a
            // destructor cannot pass it on.
        }
    }
}

void TUtilThread::Start()
{
    // The thread stays joinable after Execute has ended, so a new start needs a completed wait
    // first.
    if (thread_.joinable()) {
        throw foundation::Error("Le traitement est déjà lancé");
    }
    // Cleared before the thread exists: done later, it could overwrite the worker's true, and Join
    // would wait forever.
    finished_ = false;
    MainThreadDispatcher::Instance(); // fixes the main thread before the worker can ask
    thread_ = std::thread([this] { Run(); });
}

int TUtilThread::WaitFor()
{
    Join();
    if (unhandled_) {
        // Emptied as it is thrown, so a second wait does not raise the same failure again.
        std::rethrow_exception(std::exchange(unhandled_, nullptr));
    }
    return returnValue_;
}

int TUtilThread::ResumeWaitFor()
{
    Start();
    return WaitFor();
}

void TUtilThread::SetProgressMax(std::uint32_t value)
{
    FProgressMax = value;
    // A maximum of 1000 gives 10 positions per percent; 0, for maximums up to 100, turns the
    // position filter off.
    FProgressMod = value <= kPercentScale ? 0 : value / kPercentScale;
}

void TUtilThread::SetProgressPercentEvent(std::int16_t value)
{
    if (value < 1) {
        throw foundation::Error("Le pas de progression doit valoir au moins 1");
    }
    FProgressPercentEvent = value;
}

void TUtilThread::SignalProgress()
{
    if (!FOnProgress) {
        return;
    }
    const std::uint32_t maximum = FProgressMax;
    if (maximum != 0) {
        const std::uint32_t position = FProgressPos;
        const std::uint32_t modulus = FProgressMod;
        // Remainders 0 and 1 pass: with a modulus of 10, positions 10, 11, 20 and 21 go on and 12
        // to 19 return here, sparing the worker a wait for the main thread.
        if (FUseProgressMod && modulus != 0 && position % modulus > 1) {
            return;
        }
        const std::uint64_t percent = maximum <= kPercentScale
                                          ? std::uint64_t{position} * kPercentScale / maximum
                                          : position / (maximum / kPercentScale);
        FProgressPercent = static_cast<std::int16_t>(percent);
    }
    // With a maximum of 0 the percent keeps its value, initially -1, which the default step of 1
    // lets through on every call.
    if (FProgressPercent % FProgressPercentEvent == 0) {
        CallInMainThread(FOnProgress);
    }
}

void TUtilThread::SignalException(std::exception_ptr E)
{
    if (!FOnException) {
        unhandled_ = E;
        return;
    }
    // Stored before the call, so that the handler can read it through Error().
    FError = E;
    CallInMainThread(FOnException);
}

void TUtilThread::CallInMainThread(const TNotifyEvent& handler)
{
    // Capturing the handler by reference is enough, because Invoke returns only after the task has
    // run.
    MainThreadDispatcher::Instance().Invoke([this, &handler] { handler(*this); });
}

void TUtilThread::Run()
{
    try {
        Execute();
    } catch (...) {
        try {
            SignalException(std::current_exception());
        } catch (...) {
            // The exception handler itself failed: the wait rethrows that failure.
            unhandled_ = std::current_exception();
        }
    }
    // Set after the results are stored, since a true value lets the waiting thread go on to read
    // them.
    finished_ = true;
    MainThreadDispatcher::Instance().Notify();
}

void TUtilThread::Join()
{
    if (!thread_.joinable()) {
        return;
    }
    MainThreadDispatcher& dispatcher = MainThreadDispatcher::Instance();
    if (dispatcher.IsMainThread()) {
        // The worker may be blocked in Invoke; joining at once would leave both threads waiting
        // for each other.
        dispatcher.ServiceUntil([this] { return finished_.load(); });
    }
    thread_.join();
}

} // namespace ardela::foundation
