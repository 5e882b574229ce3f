#pragma once

#include <cstdint>

namespace ardela::foundation {

// The levels of the log, in their order (bit n of a level set is level n).
enum class TSynLogInfo : int {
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

// The position of a level in the order above: its bit in a level set, its row in the tables.
constexpr int LevelIndex(TSynLogInfo level)
{
    return static_cast<int>(level);
}

constexpr TSynLogInfos LevelBit(TSynLogInfo level)
{
    return TSynLogInfos{1} << LevelIndex(level);
}

// Enter, leave, last error, exception and system exception: 1984.
inline constexpr TSynLogInfos kClientDefaultLevels =
    LevelBit(TSynLogInfo::sllEnter) | LevelBit(TSynLogInfo::sllLeave) | LevelBit(TSynLogInfo::sllLastError) |
    LevelBit(TSynLogInfo::sllException) | LevelBit(TSynLogInfo::sllExceptionOS);
inline constexpr TSynLogInfos kServerDefaultLevels = 0xFFFFFFFFu;

// The name of a level ("sllInfo").
const char* LevelName(TSynLogInfo level);

} // namespace ardela::foundation
