#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// The file under the log: one file per process, lines ending with CR LF, written through a
// buffer, rotated when it grows too big, and old files compressed into the archive folder.
namespace ardela::foundation {

using LogClock = std::function<std::chrono::system_clock::time_point()>;

class TLogFile {
public:
    struct Settings {
        std::string destinationPath; // ends with "/"
        std::string archivePath;     // ends with "/"
        std::string baseName;        // file name without ".log"
        int rotateFileCount = 5;
        std::uint64_t rotateFileSize = 20u * 1024 * 1024;
        int archiveAfterDays = 4;
    };

    explicit TLogFile(Settings settings);
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Adds one line; CR LF is appended.
    void AddLine(const std::string& line);
    void Flush();
    const std::string& FileName() const { return fileName_; }

    // Compresses every log file of the folder that was last written more than `days` days
    // before `now` and that no running process holds, into the archive folder, and removes it.
    // Returns the number of files archived.
    static int ArchiveOldFiles(const std::string& destinationPath, const std::string& archivePath, int days,
                               std::chrono::system_clock::time_point now);

private:
    void FlushLocked();
    void Open();
    void Rotate();
    std::string RotatedName(int index) const;

    Settings settings_;
    std::string fileName_;
    std::string buffer_;
    std::uint64_t written_ = 0;
    int fd_ = -1;
    std::mutex mutex_;
};

} // namespace ardela::foundation
