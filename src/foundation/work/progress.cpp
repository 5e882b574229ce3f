/*
 * Turns the steps of nested operations into position and percent reports. SetValues stores the
 * figures and passes them to DoProgress, which calls one of the two handlers and then gives the
 * pump its chance. A child's handler feeds SubProgressEvent of its parent, which scales the
 * child's share into its own current step and reports upward in turn. The pump's state is shared
 * by the whole process.
 */
#include "foundation/work/progress.h"

#include <chrono>
#include <numeric>

namespace ardela::foundation {

namespace {

// Reports above this position go through floating point so that × 100 cannot overflow.
constexpr int kIntegerPercentLimit = 100000;
// A sub-progress is mapped into its parent's current step at this many units a step.
constexpr std::int64_t kUnitsPerStep = 100;

// The parent's figures are 32-bit as in the reports; 64-bit intermediates keep the products
// of large child values from overflowing.
int Narrow(std::int64_t value)
{
    return static_cast<int>(value);
}

int PercentOf(int position, int maximum)
{
    const int divisor = maximum < 1 ? 1 : maximum;
    if (position <= kIntegerPercentLimit) {
        return Narrow(std::int64_t{position} * 100 / divisor);
    }
    return static_cast<int>(static_cast<double>(position) / divisor * 100);
}

struct PumpState {
    ProgressPump::Hook hook;
    ProgressPump::Clock clock;
    std::uint32_t lastTick = 0;
};

PumpState& Pump()
{
    static PumpState state;
    return state;
}

std::uint32_t SteadyTicks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

TProgress::TProgress(std::uint32_t aMaximum) : FMaximum(aMaximum) {}

TProgress::~TProgress()
{
    if (FPosition == FMaximum) {
        return;
    }
    // Freeing a progress reports its completion; a destructor must not throw, so a handler's
    // failure at this point is dropped. (It goes to the log once the log manager exists.)
    try {
        SetValues(FMaximum, FMaximum, {});
    } catch (...) {
    }
}

std::unique_ptr<TProgress> TProgress::CreateSubProgress(TProgress* parent, std::uint32_t AMaximum,
                                                        const std::string& Msg)
{
    // The maximum of 1 is provisional: SetValues below replaces it once the handler is attached,
    // so that the parent also receives the child's first report, at position 0.
    auto child = std::make_unique<TProgress>(1);
    if (parent != nullptr) {
        // The child holds a bare pointer and may report from its destructor, so the parent must
        // outlive it.
        child->FOnProgress = [parent](int position, int maximum, const std::string& msg) {
            parent->SubProgressEvent(position, maximum, msg);
        };
        child->FPropageSubMsg = parent->FPropageSubMsg;
    }
    child->SetValues(0, AMaximum, Msg);
    return child;
}

void TProgress::SetValues(std::uint32_t APosition, std::uint32_t AMaximum, const std::string& AMsg)
{
    FMaximum = AMaximum;
    FPosition = APosition > AMaximum ? AMaximum : APosition;
    // An empty message keeps the previous one.
    if (!AMsg.empty()) {
        FMsg = AMsg;
    }
    // FWeightsSum has one entry more than FWeights, so every position from 0 to the number of
    // weights finds its sum. A position beyond that is reported unweighted.
    if (FWeightTotal > 0 && FPosition < FWeightsSum.size()) {
        DoProgress(FWeightsSum[FPosition], FWeightTotal, FMsg);
    } else {
        DoProgress(static_cast<int>(FPosition), static_cast<int>(FMaximum), FMsg);
    }
}

void TProgress::Inc(std::uint32_t count, const std::string& Msg)
{
    SetValues(FPosition + count, FMaximum, Msg);
}

void TProgress::SetWeight(TWeightArray Weights)
{
    FWeights = std::move(Weights);
    FWeightsSum.assign(1, 0);
    // Entry i is the weight completed before step i: weights {1, 3} give the sums {0, 1, 4} and
    // the total 4.
    std::partial_sum(FWeights.begin(), FWeights.end(), std::back_inserter(FWeightsSum));
    FWeightTotal = FWeightsSum.back();
}

// Only reports: FPosition stays where it is until the owner moves it, for instance with Next.
// Without weights, at position 1 of 4, a child at 50 of 100 is reported as 100 + 50 = 150 of 400.
void TProgress::SubProgressEvent(int Position, int Maximum, const std::string& Msg)
{
    const std::string& message = !Msg.empty() && FPropageSubMsg ? Msg : FMsg;
    // A single step is filled entirely by the child, so its figures pass through unscaled.
    if (FMaximum <= 1) {
        DoProgress(Position, Maximum, message);
        return;
    }
    const std::int64_t childMaximum = Maximum < 0 ? 1 : Maximum;
    const auto step = static_cast<std::size_t>(FPosition);
    std::int64_t position = 0;
    std::int64_t maximum = 0;
    if (FWeightTotal > 0 && step <= FWeights.size()) {
        maximum = FWeightTotal * kUnitsPerStep;
        position = FWeightsSum[step] * kUnitsPerStep;
        // With weights {1, 3} at step 1, a child at 50 of 100 adds 50 * 3 * 100 / 100 = 150 to the
        // 100 already completed, giving 250 of 400. After the last weight there is no step left to
        // fill.
        if (step < FWeights.size() && Maximum != 0) {
            position += std::int64_t{Position} * FWeights[step] * kUnitsPerStep / childMaximum;
        }
    } else {
        maximum = std::int64_t{FMaximum} * kUnitsPerStep;
        position = std::int64_t{FPosition} * kUnitsPerStep;
        if (Maximum != 0) {
            position += std::int64_t{Position} * kUnitsPerStep / childMaximum;
        }
    }
    DoProgress(Narrow(position), Narrow(maximum), message);
}

int TProgress::Pourcent() const
{
    const std::uint64_t divisor = FMaximum == 0 ? 1 : FMaximum;
    return static_cast<int>(std::uint64_t{FPosition} * 100 / divisor);
}

void TProgress::SetPourcent(int value)
{
    // Rounds down: 50 percent of a maximum of 3 gives position 1.
    SetPosition(static_cast<std::uint32_t>(std::int64_t{value} * FMaximum / 100));
}

void TProgress::DoProgress(int Position, int Maximum, const std::string& Msg)
{
    if (!FOnProgress && !FOnPourcentProgess) {
        return;
    }
    // An FLastMax of 0 counts as nothing reported yet. Only the FOnProgress branch records the
    // last figures, so the percent handler is also called for repeats.
    const bool alreadyReported = FLastMax != 0 && FLastMax == Maximum && FLastPos == Position;
    if (!alreadyReported) {
        const int percent = PercentOf(Position, Maximum);
        if (FOnProgress) {
            FLastMax = Maximum;
            FLastPos = Position;
            if (FNormalise) {
                FOnProgress(percent, 100, Msg);
            } else {
                FOnProgress(Position, Maximum, Msg);
            }
        } else {
            // The percent handler serves only when no FOnProgress is set.
            FOnPourcentProgess(percent, Msg);
        }
    }
    // Reached for repeated figures too, so that an operation stuck on one position still lets
    // pending events through.
    ProgressPump::PumpIfDue();
}

void Next(TProgress* progress, const std::string& Msg)
{
    if (progress != nullptr) {
        progress->Next(Msg);
    }
}

void Inc(TProgress* progress, std::uint32_t count, const std::string& Msg)
{
    if (progress != nullptr) {
        progress->Inc(count, Msg);
    }
}

int Pourcent(const TProgress* progress)
{
    return progress == nullptr ? 0 : progress->Pourcent();
}

void ProgressPump::SetHook(Hook hook)
{
    Pump().hook = std::move(hook);
}

void ProgressPump::SetClock(Clock clock)
{
    Pump().clock = std::move(clock);
}

void ProgressPump::Reset()
{
    Pump() = PumpState{};
}

void ProgressPump::PumpIfDue()
{
    PumpState& state = Pump();
    const std::uint32_t now = state.clock ? state.clock() : SteadyTicks();
    // The unsigned difference survives a wrap of the tick count: from 0xFFFFFF00 to 0x00000100 it
    // is 512, which is more than 500 and therefore due.
    if (static_cast<std::uint32_t>(now - state.lastTick) <= kPumpIntervalMs) {
        return;
    }
    // Stored before the hook runs, so that a report made from within the hook finds the interval
    // just begun and does not pump again at once.
    state.lastTick = now;
    if (state.hook) {
        state.hook();
    }
}

} // namespace ardela::foundation
