#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace ardela::foundation {

// Base of the worker threads. A descendant works in Execute, moves ProgressPos against
// ProgressMax and calls SignalProgress; OnProgress then runs on the main thread, at most once
// per ProgressPercentEvent percent, while the worker waits for it. An exception that leaves
// Execute goes to OnException the same way; without that handler the main thread's wait
// rethrows it, so a failure is never lost.
class TUtilThread {
public:
    using TNotifyEvent = std::function<void(TUtilThread& Sender)>;

    TUtilThread() = default;
    virtual ~TUtilThread();

    TUtilThread(const TUtilThread&) = delete;
    TUtilThread& operator=(const TUtilThread&) = delete;

    void Start();
    // Main thread: waits for the end while running what the worker hands to the main thread,
    // then rethrows an exception that no OnException handler took. Returns ReturnValue.
    int WaitFor();
    int ResumeWaitFor();

    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }

    std::exception_ptr Error() const { return FError; }

    std::uint32_t ProgressMax() const { return FProgressMax; }
    void SetProgressMax(std::uint32_t value);
    std::uint32_t ProgressPos() const { return FProgressPos; }
    void SetProgressPos(std::uint32_t value) { FProgressPos = value; }
    // Read and written under the worker's wait: the worker writes it before SignalProgress.
    const std::string& ProgressText() const { return FProgressText; }
    void SetProgressText(std::string value) { FProgressText = std::move(value); }
    std::int16_t ProgressPercent() const { return FProgressPercent; }
    std::int16_t ProgressPercentEvent() const { return FProgressPercentEvent; }
    void SetProgressPercentEvent(std::int16_t value);
    bool UseProgressMod() const { return FUseProgressMod; }
    void SetUseProgressMod(bool value) { FUseProgressMod = value; }

    void SetOnProgress(TNotifyEvent handler) { FOnProgress = std::move(handler); }
    void SetOnException(TNotifyEvent handler) { FOnException = std::move(handler); }

protected:
    virtual void Execute() = 0;

    void SignalProgress();
    void SignalException(std::exception_ptr E);
    void SetReturnValue(int value) { returnValue_ = value; }
    // Asks for termination and waits. A descendant whose Execute uses its own members calls
    // it in its destructor: by the time the base destructor runs, those members are gone.
    void TerminateAndWait() noexcept;

private:
    void Run();
    void CallInMainThread(const TNotifyEvent& handler);
    void Join(); // on the main thread, runs the dispatcher's tasks while it waits

    std::atomic<std::int16_t> FProgressPercent = -1;
    std::int16_t FProgressPercentEvent = 1;
    std::atomic<std::uint32_t> FProgressMod = 0;
    std::atomic<std::uint32_t> FProgressPos = 0;
    std::atomic<std::uint32_t> FProgressMax = 0;
    std::string FProgressText;
    TNotifyEvent FOnProgress;
    std::exception_ptr FError;
    TNotifyEvent FOnException;
    std::atomic<bool> FUseProgressMod = true;

    std::exception_ptr unhandled_;
    std::atomic<bool> terminated_ = false;
    std::atomic<bool> finished_ = false;
    int returnValue_ = 0;
    std::thread thread_;
};

} // namespace ardela::foundation
