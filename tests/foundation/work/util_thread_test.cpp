/*
 * Tests how a worker thread passes progress, results and exceptions to the main thread, and how
 * the main thread's task queue runs. A scripted worker runs a lambda on its own thread; its
 * reports go through the progress filters, and the handler then runs on the main thread while that
 * thread waits in ResumeWaitFor. The filters and handlers are set before the worker starts. The
 * dispatcher is a single shared instance, so a test that posts tasks or sets a hook has to drain
 * and clear it before it ends.
 */
#include "foundation/work/util_thread.h"

#include "foundation/errors/error.h"
#include "foundation/work/main_thread_dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <vector>

namespace ardela::foundation {
namespace {

// A worker whose work is given by the test.
class ScriptedThread : public TUtilThread {
public:
    explicit ScriptedThread(std::function<void(ScriptedThread&)> work) : work_(std::move(work)) {}
    // The thread must be stopped here and not left to the base class: work_ is destroyed before
    // the base destructor runs, and Execute may still be using it.
    ~ScriptedThread() override { TerminateAndWait(); }

    // The position goes in before the signal, because the handler reads it back through the
    // sender.
    void ReportAt(std::uint32_t position)
    {
        SetProgressPos(position);
        SignalProgress();
    }
    using TUtilThread::SetReturnValue;

protected:
    void Execute() override { work_(*this); }

private:
    std::function<void(ScriptedThread&)> work_;
};

// What a handler saw on one call; percent is -1 when the maximum is 0, as there is nothing to
// divide by.
struct Reached {
    std::uint32_t position;
    int percent;
    bool operator==(const Reached&) const = default;
};

struct FilterCase {
    const char* name;
    std::uint32_t maximum;
    std::int16_t percentEvent;
    bool useModulus;
    std::vector<std::uint32_t> positions;
    std::vector<Reached> expected;
};

TEST(UtilThread, ProgressReachesTheMainThreadThroughItsFilters)
{
    // With a maximum of 1000, the positions that get through are those leaving 0 or 1 when divided
    // by 10, so 2, 9, 12 and 502 are dropped. Percents are cut down, not rounded: 501 of 1000
    // gives 50. With a step of ten, 99 is dropped although it is far past 20: the percent itself
    // must be a multiple of the step.
    const FilterCase cases[] = {
        {"modulus of a large maximum",
         1000,
         1,
         true,
         {0, 1, 2, 9, 10, 11, 12, 500, 501, 502},
         {{0, 0}, {1, 0}, {10, 1}, {11, 1}, {500, 50}, {501, 50}}},
        {"no modulus up to 100", 50, 1, true, {0, 25, 49}, {{0, 0}, {25, 50}, {49, 98}}},
        {"percent step of ten", 100, 10, true, {10, 15, 20, 99}, {{10, 10}, {20, 20}}},
        {"modulus filter off", 1000, 1, false, {2, 3}, {{2, 0}, {3, 0}}},
        {"no maximum reports every call", 0, 1, true, {4, 7}, {{4, -1}, {7, -1}}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Reached> reached;
        bool allOnMainThread = true;
        ScriptedThread worker([&c](ScriptedThread& self) {
            for (std::uint32_t position : c.positions) {
                self.ReportAt(position);
            }
        });
        worker.SetProgressMax(c.maximum);
        worker.SetProgressPercentEvent(c.percentEvent);
        worker.SetUseProgressMod(c.useModulus);
        // The handler changes plain locals without a lock, which holds because it runs on this
        // thread, inside the wait below.
        worker.SetOnProgress([&](TUtilThread& sender) {
            allOnMainThread = allOnMainThread && MainThreadDispatcher::Instance().IsMainThread();
            reached.push_back({sender.ProgressPos(), sender.ProgressPercent()});
        });
        worker.ResumeWaitFor();
        EXPECT_TRUE(allOnMainThread);
        EXPECT_EQ(reached, c.expected);
    }
}

// The worker blocks in each report until the main thread has run the handler, and the main
// thread is itself blocked waiting for the worker: the wait must run the handlers.
TEST(UtilThread, WorkerReportingToAWaitingMainThreadDoesNotDeadlock)
{
    constexpr std::uint32_t kSteps = 200;
    std::vector<std::string> texts;
    ScriptedThread worker([](ScriptedThread& self) {
        for (std::uint32_t i = 1; i <= kSteps; ++i) {
            self.SetProgressText("ligne " + std::to_string(i));
            self.ReportAt(i);
        }
        self.SetReturnValue(7);
    });
    worker.SetProgressMax(kSteps);
    // Turned off so that the count of 200 texts does not depend on which positions the modulus
    // keeps.
    worker.SetUseProgressMod(false);
    worker.SetOnProgress([&texts](TUtilThread& sender) { texts.push_back(sender.ProgressText()); });
    EXPECT_EQ(worker.ResumeWaitFor(), 7);
    ASSERT_EQ(texts.size(), kSteps);
    EXPECT_EQ(texts.back(), "ligne 200");
}

TEST(UtilThread, ExceptionsGoToTheHandlerOnTheMainThread)
{
    ScriptedThread worker([](ScriptedThread&) { throw Error("échec du calcul", 42); });
    int code = 0;
    bool onMainThread = false;
    worker.SetOnException([&](TUtilThread& sender) {
        onMainThread = MainThreadDispatcher::Instance().IsMainThread();
        try {
            std::rethrow_exception(sender.Error());
        } catch (const Error& e) {
            code = e.code();
        }
    });
    EXPECT_NO_THROW(worker.ResumeWaitFor());
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(code, 42);
}

TEST(UtilThread, WithoutAnExceptionHandlerTheWaitRethrows)
{
    ScriptedThread worker([](ScriptedThread&) { throw Error("échec du calcul", 42); });
    EXPECT_THROW(worker.ResumeWaitFor(), Error);
}

TEST(UtilThread, AFailingProgressHandlerBecomesTheThreadsException)
{
    ScriptedThread worker([](ScriptedThread& self) { self.ReportAt(1); });
    worker.SetOnProgress([](TUtilThread&) { throw Error("poignée", 3); });
    EXPECT_THROW(worker.ResumeWaitFor(), Error);
}

// Destroyed while its worker waits in a report: the destructor runs the report, then stops.
TEST(UtilThread, DestroyingAReportingWorkerDoesNotHang)
{
    int reports = 0;
    {
        // Declared before the worker so that it is destroyed after it; the worker's lambda holds a
        // reference to it.
        std::promise<void> reporting;
        ScriptedThread worker([&reporting](ScriptedThread& self) {
            reporting.set_value();
            // The wait on the future runs no handlers, so the first report is still pending when
            // the destructor begins. By the time that report returns, Terminated is set and the
            // loop ends, which gives exactly one report.
            do {
                self.ReportAt(1);
            } while (!self.Terminated());
        });
        worker.SetOnProgress([&reports](TUtilThread&) { ++reports; });
        worker.Start();
        reporting.get_future().wait();
    }
    EXPECT_EQ(reports, 1);
}

TEST(UtilThread, PercentStepMustBePositive)
{
    // Never started, so its destructor also has to cope with a thread that has not run.
    ScriptedThread worker([](ScriptedThread&) {});
    EXPECT_THROW(worker.SetProgressPercentEvent(0), Error);
}

TEST(MainThreadDispatcher, PostedTasksRunInOrderWhenDrained)
{
    MainThreadDispatcher& dispatcher = MainThreadDispatcher::Instance();
    std::vector<int> order;
    dispatcher.Post([&order] { order.push_back(1); });
    // The second task posts a third while the queue is being drained; Drain runs that one too and
    // counts it, hence 3.
    dispatcher.Post([&order, &dispatcher] {
        order.push_back(2);
        dispatcher.Post([&order] { order.push_back(3); });
    });
    EXPECT_EQ(dispatcher.Drain(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainThreadDispatcher, WakeHookIsCalledForEachTask)
{
    MainThreadDispatcher& dispatcher = MainThreadDispatcher::Instance();
    int wakes = 0;
    dispatcher.SetWakeHook([&wakes] { ++wakes; });
    dispatcher.Post([] {});
    // The hook refers to a local of this test and the dispatcher outlives it, so the hook is
    // removed before returning.
    dispatcher.SetWakeHook({});
    dispatcher.Drain();
    EXPECT_EQ(wakes, 1);
}

TEST(MainThreadDispatcher, InvokeOnTheMainThreadRunsAtOnce)
{
    bool ran = false;
    MainThreadDispatcher::Instance().Invoke([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace ardela::foundation
