#pragma once

#include <cstdint>

namespace ardela::foundation {

// The levels of the log, in their order (bit n of a level set is level n).
enum TSynLogInfo : int {
    sllNone,
    sllInfo,
    sllDebug,
    sllTrace,
    sllWarning,
    sllError,
    sllEnter,
    sllLeave,
    sllLastError,
    sllException,
    sllExceptionOS,
    sllMemory,
    sllStackTrace,
    sllFail,
    sllSQL,
    sllCache,
    sllResult,
    sllDB,
    sllHTTP,
    sllClient,
    sllServer,
    sllServiceCall,
    sllServiceReturn,
    sllUserAuth,
    sllCustom1,
    sllCustom2,
    sllCustom3,
    sllCustom4,
    sllNewRun,
    sllDDDError,
    sllDDDInfo,
    sllMonitoring,
};

inline constexpr int kLogLevelCount = 32;

// A set of levels as its 32-bit mask.
using TSynLogInfos = std::uint32_t;

constexpr TSynLogInfos LevelBit(TSynLogInfo level)
{
    return TSynLogInfos{1} << level;
}

// Enter, leave, last error, exception and system exception: 1984.
inline constexpr TSynLogInfos kClientDefaultLevels = LevelBit(sllEnter) | LevelBit(sllLeave) |
                                                     LevelBit(sllLastError) | LevelBit(sllException) |
                                                     LevelBit(sllExceptionOS);
inline constexpr TSynLogInfos kServerDefaultLevels = 0xFFFFFFFFu;

// The name of a level ("sllInfo").
const char* LevelName(TSynLogInfo level);

} // namespace ardela::foundation
