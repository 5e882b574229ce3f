#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardela::foundation {

// Position, maximum and message of a long operation as reported to its owner.
using TProgressEvent = std::function<void(int Position, int Maximum, const std::string& Msg)>;
using TAvancementPourcentEvent = std::function<void(int Pourcent, const std::string& Msg)>;
using TWeightArray = std::vector<int>;

// Advance of a long operation. An operation receives an optional parent (nullptr allowed),
// makes a sub-progress for its own steps and destroys it when done: the destruction completes
// the step in the parent. Main thread only.
class TProgress final {
public:
    explicit TProgress(std::uint32_t aMaximum);
    ~TProgress();

    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // The child reports into `parent` (when there is one) through its SubProgressEvent.
    static std::unique_ptr<TProgress> CreateSubProgress(TProgress* parent, std::uint32_t AMaximum,
                                                        const std::string& Msg);

    void SetValues(std::uint32_t APosition, std::uint32_t AMaximum, const std::string& AMsg);
    void Next(const std::string& Msg = {}) { Inc(1, Msg); }
    void Inc(std::uint32_t count, const std::string& Msg = {});
    void SetWeight(TWeightArray Weights);
    void SubProgressEvent(int Position, int Maximum, const std::string& Msg);

    std::uint32_t Position() const { return FPosition; }
    std::uint32_t Maximum() const { return FMaximum; }
    void SetPosition(std::uint32_t value) { SetValues(value, FMaximum, FMsg); }
    void SetMaximum(std::uint32_t value) { SetValues(FPosition, value, FMsg); }

    const std::string& Msg() const { return FMsg; }
    void SetMsg(const std::string& value) { SetValues(FPosition, FMaximum, value); }

    int Pourcent() const;
    void SetPourcent(int value);

    bool PropageSubMsg() const { return FPropageSubMsg; }
    void SetPropageSubMsg(bool value) { FPropageSubMsg = value; }
    bool Normalise() const { return FNormalise; }
    void SetNormalise(bool value) { FNormalise = value; }

    void SetOnProgress(TProgressEvent handler) { FOnProgress = std::move(handler); }
    void SetOnPourcentProgess(TAvancementPourcentEvent handler) { FOnPourcentProgess = std::move(handler); }

private:
    // Not virtual: the destructor reports through it, where an override would not be reached.
    void DoProgress(int Position, int Maximum, const std::string& Msg);

    std::string FMsg;
    std::uint32_t FMaximum;
    std::uint32_t FPosition = 0;
    TWeightArray FWeights;
    TWeightArray FWeightsSum{0};
    int FWeightTotal = 0;
    int FLastMax = 0;
    int FLastPos = 0;
    TAvancementPourcentEvent FOnPourcentProgess;
    bool FPropageSubMsg = true;
    bool FNormalise = true;
    TProgressEvent FOnProgress;
};

// The nil-safe forms: an operation may receive no progress at all.
void Next(TProgress* progress, const std::string& Msg = {});
void Inc(TProgress* progress, std::uint32_t count, const std::string& Msg = {});
int Pourcent(const TProgress* progress);

// The one process-wide throttle through which every progress report lets the window layer
// process its pending events, at most once per kPumpIntervalMs.
class ProgressPump {
public:
    static constexpr std::uint32_t kPumpIntervalMs = 500;

    using Hook = std::function<void()>;
    using Clock = std::function<std::uint32_t()>; // a millisecond tick count that may wrap

    static void SetHook(Hook hook);
    static void SetClock(Clock clock); // an empty clock restores the steady clock
    static void Reset();               // no hook, steady clock, last pump at 0

    static void PumpIfDue();
};

} // namespace ardela::foundation
