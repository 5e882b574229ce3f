/*
 * Buffers log lines in memory, writes them to one locked file, renames that file through a
 * numbered series when it reaches its size limit, and packs old log files into gzip archives.
 * AddLine and Flush both take the mutex and then go through FlushLocked, which alone writes and
 * alone decides whether to rotate. The open descriptor, the byte count and the buffer are shared
 * state under that mutex. Archiving is static and uses only the file lock to tell whether a log is
 * still in use.
 */
#include "foundation/log/log_file.h"

#include "foundation/messages/vortan_erreur.h"

#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ardela::foundation {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferLimit = 64 * 1024;
constexpr const char* kUnit = "Debug";

// Compresses one file into `target` (written under a temporary name, then renamed).
bool Compress(const std::string& source, const std::string& target)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    // The rename at the end stays inside one folder, so `target` appears only once it is complete.
    const std::string temporary = target + ".tmp";
    gzFile out = ::gzopen(temporary.c_str(), "wb9");
    bool ok = out != nullptr;
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        // Zero means end of file and keeps `ok` true; a negative count is a read error and drops
        // the archive.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = ::gzwrite(out, buffer, static_cast<unsigned>(got)) == got;
    }
    ::close(in);
    // gzclose writes out what zlib still holds, so its result counts as much as that of the
    // writes.
    if (out != nullptr && ::gzclose(out) != Z_OK) {
        ok = false;
    }
    if (ok) {
        ok = ::rename(temporary.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

} // namespace

TLogFile::TLogFile(Settings settings) : settings_(std::move(settings))
{
    // Built from settings_ because the parameter has already been moved from; "logs/" and "app"
    // give "logs/app.log".
    fileName_ = settings_.destinationPath + settings_.baseName + ".log";
    Open();
}

TLogFile::~TLogFile()
{
    // Flushing may rotate and so replace fd_, which is why the descriptor is closed only
    // afterwards.
    Flush();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The file is held with an exclusive lock for as long as it is written, so that another
// process never archives it under our feet.
void TLogFile::Open()
{
    fd_ = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        throw TVortanErreur::ExceptionGetLastError(errno, kUnit, "TLogFile", fileName_);
    }
    ::flock(fd_, LOCK_EX | LOCK_NB);
    struct stat info {};
    // Counts what an earlier run left in the file, since O_APPEND continues it and rotation goes
    // by the total size.
    written_ = ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::string TLogFile::RotatedName(int index) const
{
    return settings_.destinationPath + settings_.baseName + "." + std::to_string(index) + ".log";
}

void TLogFile::Rotate()
{
    ::close(fd_);
    fd_ = -1;
    std::error_code ignored;
    fs::remove(RotatedName(settings_.rotateFileCount), ignored);
    // Runs from the highest index down so that no file is overwritten before it has moved. With a
    // count of 3, "app.3.log" is removed, 2 becomes 3, 1 becomes 2, and the current file becomes
    // 1. Gaps in the series only set `ignored`.
    for (int index = settings_.rotateFileCount - 1; index >= 1; --index) {
        fs::rename(RotatedName(index), RotatedName(index + 1), ignored);
    }
    fs::rename(fileName_, RotatedName(1), ignored);
    Open();
}

void TLogFile::AddLine(const std::string& line)
{
    std::lock_guard lock(mutex_);
    buffer_ += line;
    buffer_ += "\r\n";
    if (buffer_.size() >= kBufferLimit || written_ + buffer_.size() >= settings_.rotateFileSize) {
        FlushLocked();
    }
}

void TLogFile::Flush()
{
    std::lock_guard lock(mutex_);
    FlushLocked();
}

// The caller must hold mutex_; it is not recursive, so AddLine calls this and not Flush.
void TLogFile::FlushLocked()
{
    const char* data = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0 && fd_ >= 0) {
        const ssize_t done = ::write(fd_, data, left);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            break; // a full disk must not stop the program: the lines are lost, not the work
        }
        data += done;
        left -= static_cast<std::size_t>(done);
        written_ += static_cast<std::uint64_t>(done);
    }
    buffer_.clear();
    // Tested after the whole buffer is written, so a file may pass the limit slightly but no line
    // is split between two files.
    if (settings_.rotateFileCount > 0 && written_ >= settings_.rotateFileSize) {
        Rotate();
    }
}

int TLogFile::ArchiveOldFiles(const std::string& destinationPath, const std::string& archivePath, int days,
                              std::chrono::system_clock::time_point now)
{
    const auto limit = now - std::chrono::hours(24) * days;
    // The names are collected first, so that removing files does not disturb the directory walk.
    std::vector<fs::path> candidates;
    std::error_code error;
    for (fs::directory_iterator it(destinationPath, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".log") {
            candidates.push_back(it->path());
        }
    }
    int archived = 0;
    for (const fs::path& candidate : candidates) {
        const std::string path = candidate.string();
        struct stat info {};
        // lstat does not follow links, so a symbolic link is skipped like a folder.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        if (std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec) >= limit) {
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // A lock held elsewhere means the log is in use and is left for a later call. Once
        // obtained, the lock covers both the compression and the removal, until the close.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::create_directories(archivePath, ignored);
            if (Compress(path, archivePath + candidate.filename().string() + ".gz")) {
                ::unlink(path.c_str());
                ++archived;
            }
        }
        ::close(fd);
    }
    return archived;
}

} // namespace ardela::foundation
