#pragma once

#include "foundation/files/json_file.h"
#include "foundation/log/log_levels.h"

#include <string>

namespace ardela::foundation {

// The log settings of "config.json".
class TLogConfig {
public:
    std::string LogPath;
    std::string LogArchivePath;
    TSynLogInfos LogLevel = kServerDefaultLevels;
    TSynLogInfos EchoToConsole = kServerDefaultLevels;

    // Empty paths, every level.
    void DefaultValue();
    // Empty paths become the log folders below `cheminDefaut`, relative ones are made absolute
    // against it; both folders are created.
    void CheckCheminlog(const std::string& cheminDefaut);

    // Reads the members that are there (comments allowed, unknown members ignored).
    void LoadFromFile(const std::string& fileName);
    // Writes indented JSON with the level sets as their masks.
    void SaveToFile(const std::string& fileName) const;
};

} // namespace ardela::foundation
