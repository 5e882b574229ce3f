/*
 * Checks that running scopes nest: work still counts as running after the inner scope ends, until
 * the outer one does.
 */
#include "foundation/work/work_running.h"

#include <gtest/gtest.h>

namespace ardela::foundation {
namespace {

TEST(WorkRunning, ScopesNest)
{
    EXPECT_FALSE(WorkRunning::IsRunning());
    {
        WorkRunning::Scope outer;
        {
            WorkRunning::Scope inner;
        }
        EXPECT_TRUE(WorkRunning::IsRunning());
    }
    EXPECT_FALSE(WorkRunning::IsRunning());
}

} // namespace
} // namespace ardela::foundation
