#pragma once
// The stack of a worker thread rather than the 8 MB of the main thread: a reader that recurses
// once per nesting level of its input then fails on the deeply nested seeds, as it would on a
// server answer nested 100 000 deep, whatever the frame sizes of the build.
#include <sys/resource.h>

namespace ardela::fuzzing {

inline void LimitStackToOneMegabyte()
{
    rlimit limit{};
    getrlimit(RLIMIT_STACK, &limit);
    limit.rlim_cur = 1 << 20;
    setrlimit(RLIMIT_STACK, &limit);
}

} // namespace ardela::fuzzing
