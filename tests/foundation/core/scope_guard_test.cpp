#include "foundation/core/scope_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ardela::foundation {
namespace {

TEST(ScopeGuard, UndoesUnlessDismissedAndNeverHidesTheError)
{
    int undone = 0;
    {
        ScopeGuard undo([&] { ++undone; });
    }
    EXPECT_EQ(undone, 1);
    {
        ScopeGuard undo([&] { ++undone; });
        undo.Dismiss();
    }
    EXPECT_EQ(undone, 1);
    try {
        ScopeGuard undo([&] {
            ++undone;
            throw std::runtime_error("undo");
        });
        throw std::runtime_error("work");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "work");
    }
    EXPECT_EQ(undone, 2);
}

// A counted pair whose calls fail on request, as a dataset's EndUpdate fails when its index does.
struct Counter {
    void BeginUpdate()
    {
        if (beginFails) {
            throw std::runtime_error("begin");
        }
        ++depth;
    }
    void EndUpdate()
    {
        --depth;
        ++ends;
        if (endFails) {
            throw std::runtime_error("end");
        }
    }
    bool beginFails = false;
    bool endFails = false;
    int depth = 0;
    int ends = 0;
};

TEST(UpdateGuard, EndsThePairHoweverTheScopeIsLeft)
{
    struct Case {
        const char* name;
        bool beginFails;
        bool workFails;
        bool endFails;
        const char* raised; // what the caller sees, none when empty
        int ends;
    };
    const Case cases[] = {
        {"plain", false, false, false, "", 1},
        {"work fails", false, true, false, "work", 1},
        {"end fails", false, false, true, "end", 1},
        {"both fail: the work's error wins", false, true, true, "work", 1},
        {"begin fails: nothing to end", true, false, false, "begin", 0},
    };
    for (const Case& c : cases) {
        Counter counter;
        counter.beginFails = c.beginFails;
        counter.endFails = c.endFails;
        std::string raised;
        try {
            const UpdateGuard<Counter> update(counter);
            EXPECT_EQ(counter.depth, 1) << c.name;
            if (c.workFails) {
                throw std::runtime_error("work");
            }
        } catch (const std::runtime_error& e) {
            raised = e.what();
        }
        EXPECT_EQ(raised, c.raised) << c.name;
        EXPECT_EQ(counter.depth, 0) << c.name;
        EXPECT_EQ(counter.ends, c.ends) << c.name;
    }
}

} // namespace
} // namespace ardela::foundation
