/*
 * Turns a log level into its name through a table indexed by the level's position.
 */
#include "foundation/log/log_levels.h"

namespace ardela::foundation {

const char* LevelName(TSynLogInfo level)
{
    // The rows must keep the order of TSynLogInfo: sllError is level 5 and so reads the sixth
    // entry.
    static constexpr const char* kNames[kLogLevelCount] = {
        "sllNone",       "sllInfo",       "sllDebug",     "sllTrace",       "sllWarning",       "sllError",
        "sllEnter",      "sllLeave",      "sllLastError", "sllException",   "sllExceptionOS",   "sllMemory",
        "sllStackTrace", "sllFail",       "sllSQL",       "sllCache",       "sllResult",        "sllDB",
        "sllHTTP",       "sllClient",     "sllServer",    "sllServiceCall", "sllServiceReturn", "sllUserAuth",
        "sllCustom1",    "sllCustom2",    "sllCustom3",   "sllCustom4",     "sllNewRun",        "sllDDDError",
        "sllDDDInfo",    "sllMonitoring",
    };
    // A value cast from outside the enum gives an empty string, not a null pointer.
    const int index = LevelIndex(level);
    return index >= 0 && index < kLogLevelCount ? kNames[index] : "";
}

} // namespace ardela::foundation
