/*
 * Keeps one process-wide count that each Scope raises and lowers, so work counts as running until
 * the outermost scope ends.
 */
#include "foundation/work/work_running.h"

namespace ardela::foundation {

namespace {

int& RunningCount()
{
    static int count = 0;
    return count;
}

} // namespace

bool WorkRunning::IsRunning()
{
    return RunningCount() > 0;
}

WorkRunning::Scope::Scope()
{
    ++RunningCount();
}

WorkRunning::Scope::~Scope()
{
    --RunningCount();
}

} // namespace ardela::foundation
