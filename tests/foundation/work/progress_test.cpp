/*
 * Checks how progress objects turn steps, weights and child reports into the position, maximum and
 * message given to their handlers. A child reports into its parent's current step, and the parent
 * rescales that to its own total, by default as a percentage. Reporting also drives a process-wide
 * pump, limited by a clock that the fixture replaces with now_, so a test moves time by assigning
 * to it.
 */
#include "foundation/work/progress.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace ardela::foundation {
namespace {

struct Report {
    int position;
    int maximum;
    std::string msg;
    bool operator==(const Report&) const = default;
};

// Every test owns the process-wide pump: a frozen clock and no hook unless the test says so.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgressPump::Reset();
        ProgressPump::SetClock([this] { return now_; });
    }
    // The installed clock captures this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { ProgressPump::Reset(); }

    // The list is held by reference and must outlive the progress, whose destructor may still
    // report. Callers therefore declare it first.
    static void Record(TProgress& progress, std::vector<Report>& into)
    {
        progress.SetOnProgress([&into](int position, int maximum, const std::string& msg) {
            into.push_back({position, maximum, msg});
        });
    }

    std::uint32_t now_ = 0;
};

struct SubCase {
    const char* name;
    std::uint32_t parentMaximum;
    TWeightArray weights;
    std::uint32_t parentPosition;
    int childPosition;
    int childMaximum;
    int expectedPosition;
    int expectedMaximum;
};

// How a child's report is mapped into its parent's current step, at 100 units a step.
TEST_F(ProgressTest, SubProgressEventMapsTheChildIntoTheCurrentStep)
{
    // In the first case the weights 1, 3, 1 make a total of 500 units. The finished step gives 100
    // and half of the child gives 150 of the current 300, so the result is 250. Steps beyond the
    // given weights count as one: with {1, 1} and five steps the total is again 500, and position
    // 3 plus half a step gives 350.
    const SubCase cases[] = {
        {"weighted example", 3, {1, 3, 1}, 1, 50, 100, 250, 500},
        {"weighted first step", 3, {1, 3, 1}, 0, 50, 100, 50, 500},
        {"weighted step done", 3, {1, 3, 1}, 1, 100, 100, 400, 500},
        {"weighted past last weight", 3, {1, 3, 1}, 3, 50, 100, 500, 500},
        {"weights shorter than position", 5, {1, 1}, 3, 50, 100, 350, 500},
        {"equal steps", 3, {}, 1, 50, 100, 150, 300},
        {"child maximum zero adds nothing", 3, {}, 1, 50, 0, 100, 300},
        {"negative child maximum counts as one", 3, {}, 1, 2, -4, 300, 300},
        {"weighted negative child maximum", 3, {1, 3, 1}, 1, 1, -7, 400, 500},
        {"parent of one step passes through", 1, {}, 0, 30, 60, 30, 60},
        {"parent of no step passes through", 0, {}, 0, 7, 9, 7, 9},
    };
    for (const SubCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Report> reports; // outlives the progress, which reports when destroyed
        TProgress parent(c.parentMaximum);
        // Without this the reports would be percentages, which would hide the units being checked.
        parent.SetNormalise(false);
        if (!c.weights.empty()) {
            parent.SetWeight(c.weights);
        }
        // The state is set before the recorder is attached, so the single expected report comes
        // from SubProgressEvent.
        parent.SetValues(c.parentPosition, c.parentMaximum, "parent");
        Record(parent, reports);
        parent.SubProgressEvent(c.childPosition, c.childMaximum, {});
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], (Report{c.expectedPosition, c.expectedMaximum, "parent"}));
    }
}

TEST_F(ProgressTest, WeightedTreeReportsPercentsAndCompletesTheStepOnDestruction)
{
    std::vector<Report> reports;
    TProgress top(3);
    top.SetWeight({1, 3, 1});
    Record(top, reports);
    top.Next("étape 2");
    EXPECT_EQ(reports.back(), (Report{20, 100, "étape 2"})); // weights sum 1 of 5

    auto child = TProgress::CreateSubProgress(&top, 4, {});
    // Half of the child adds 150 units to the 100 already done, and 250 of 500 is 50 percent.
    child->SetPosition(2);
    EXPECT_EQ(reports.back(), (Report{50, 100, "étape 2"}));
    child.reset(); // at 2 of 4: the whole weighted step is reported done
    EXPECT_EQ(reports.back(), (Report{80, 100, "étape 2"}));
}

TEST_F(ProgressTest, SetValuesBoundsThePositionAndWeightsTheReport)
{
    std::vector<Report> reports;
    TProgress progress(10);
    progress.SetNormalise(false);
    Record(progress, reports);
    progress.SetValues(7, 5, "m");
    // A position above the maximum is cut down to it.
    EXPECT_EQ(progress.Position(), 5u);
    EXPECT_EQ(reports.back(), (Report{5, 5, "m"}));

    progress.SetValues(1, 3, {}); // an empty message keeps the current one
    progress.SetWeight({2, 2, 6});
    progress.SetPosition(2);
    // Two finished steps weigh 2 + 2 out of a sum of 10. The factor of 100 units a step appears
    // only in reports that come from a child.
    EXPECT_EQ(reports.back(), (Report{4, 10, "m"}));
}

struct PercentCase {
    int position;
    int maximum;
    int expected;
};

TEST_F(ProgressTest, PercentOfAReport)
{
    // Percentages are cut, not rounded: 99.9 gives 99, so 100 appears only when the work is
    // complete.
    const PercentCase cases[] = {
        {0, 0, 0},            // a zero maximum counts as one
        {200000, 400000, 50}, // through floating point
        {999, 1000, 99},
        {1, 3, 33},
        {100000, 100000, 100},
    };
    for (const PercentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " of " << c.maximum);
        std::vector<int> percents;
        TProgress progress(1);
        progress.SetOnPourcentProgess(
            [&percents](int percent, const std::string&) { percents.push_back(percent); });
        progress.SetValues(static_cast<std::uint32_t>(c.position), static_cast<std::uint32_t>(c.maximum), {});
        ASSERT_EQ(percents.size(), 1u);
        EXPECT_EQ(percents[0], c.expected);
    }
}

TEST_F(ProgressTest, TheSameStateIsReportedOnce)
{
    std::vector<Report> reports;
    TProgress progress(4);
    Record(progress, reports);
    progress.SetPosition(1);
    progress.SetPosition(1);
    EXPECT_EQ(reports.size(), 1u);
    progress.SetPosition(2);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(ProgressTest, PourcentReadsAndWritesThePosition)
{
    TProgress progress(3);
    progress.SetPosition(1);
    // One step of three reads as 33, and writing 50 with a maximum of 10 gives position 5. A
    // maximum of zero reads as 0 percent.
    EXPECT_EQ(progress.Pourcent(), 33);
    progress.SetMaximum(10);
    progress.SetPourcent(50);
    EXPECT_EQ(progress.Position(), 5u);
    TProgress empty(0);
    EXPECT_EQ(empty.Pourcent(), 0);
}

TEST_F(ProgressTest, NilProgressDoesNothing)
{
    // The free functions accept a null progress, so code with optional progress needs no test of
    // its own.
    Next(nullptr, "x");
    Inc(nullptr, 3);
    EXPECT_EQ(Pourcent(nullptr), 0);
    // Without a parent the child is still a working progress that keeps its own position and
    // message.
    auto orphan = TProgress::CreateSubProgress(nullptr, 5, "seul");
    EXPECT_EQ(orphan->Maximum(), 5u);
    EXPECT_EQ(orphan->Msg(), "seul");
    orphan->Next();
    EXPECT_EQ(orphan->Position(), 1u);
}

TEST_F(ProgressTest, SubMessagesReachTheTopOnlyWhenPropagated)
{
    std::vector<Report> reports;
    TProgress top(2);
    top.SetMsg("haut");
    Record(top, reports);

    auto child = TProgress::CreateSubProgress(&top, 2, "enfant");
    // Creating a child with a message already sends a report through the parent, before the child
    // has moved.
    EXPECT_EQ(reports.back().msg, "enfant");
    child->SetValues(1, 2, {});
    EXPECT_EQ(reports.back().msg, "enfant"); // the child keeps its own message
    child.reset();

    top.SetPropageSubMsg(false);
    auto silent = TProgress::CreateSubProgress(&top, 2, "caché");
    // The child takes the setting from its parent, so its texts stay hidden from the top. The top
    // also still has its own "haut", which the earlier child's message did not overwrite.
    EXPECT_FALSE(silent->PropageSubMsg());
    silent->Next("caché aussi");
    EXPECT_EQ(reports.back().msg, "haut");
}

TEST_F(ProgressTest, AnEmptySubMessageLeavesTheParentMessage)
{
    std::vector<Report> reports;
    TProgress top(2);
    top.SetMsg("haut");
    Record(top, reports);
    top.SubProgressEvent(10, 100, {});
    EXPECT_EQ(reports.back().msg, "haut");
}

TEST_F(ProgressTest, HandlerFailuresReachTheCallerButNeverLeaveTheDestructor)
{
    auto progress = std::make_unique<TProgress>(2);
    progress->SetOnProgress([](int, int, const std::string&) { throw std::runtime_error("poignée"); });
    // An ordinary call lets the handler's exception through. The destructor must hold it back,
    // because an exception leaving a destructor ends the program by default.
    EXPECT_THROW(progress->Next(), std::runtime_error);
    EXPECT_NO_THROW(progress.reset());
}

// The pump runs when more than 500 ms passed since the last pump of any progress.
TEST_F(ProgressTest, PumpIsThrottledProcessWide)
{
    int pumps = 0;
    ProgressPump::SetHook([&pumps] { ++pumps; });
    TProgress first(1000);
    TProgress second(1000);
    // The handlers do nothing, but they must be set because a progress without handlers does not
    // pump.
    first.SetOnPourcentProgess([](int, const std::string&) {});
    second.SetOnPourcentProgess([](int, const std::string&) {});

    // Exactly 500 ms is not enough, so the first pump comes at 501. The next is then due at 1002,
    // whichever progress reports.
    now_ = 500;
    first.Next();
    EXPECT_EQ(pumps, 0);
    now_ = 501;
    first.Next();
    EXPECT_EQ(pumps, 1);
    now_ = 1001;
    second.Next(); // another progress, same throttle
    EXPECT_EQ(pumps, 1);
    now_ = 1002;
    second.Next();
    EXPECT_EQ(pumps, 2);
    now_ = 0xFFFFFFF0u;
    first.Next();
    EXPECT_EQ(pumps, 3);
    // Modulo 2^32, 0x200 minus 0xFFFFFFF0 is 528, which is above 500. A signed or widened
    // difference would be negative and stop the pump.
    now_ = 0x200; // the tick count wrapped: the unsigned difference still counts
    first.Next();
    EXPECT_EQ(pumps, 4);
}

TEST_F(ProgressTest, NoPumpWithoutHandlers)
{
    int pumps = 0;
    ProgressPump::SetHook([&pumps] { ++pumps; });
    // The time is far past the limit, so only the lack of handlers can keep the count at zero.
    now_ = 10000;
    TProgress progress(3);
    progress.Next();
    EXPECT_EQ(pumps, 0);
}

} // namespace
} // namespace ardela::foundation
