/*
 * Opens a file stream, trying again after each failure, and raises the last system error once the
 * tries are used up. The caller of OpenFile supplies the wait between two tries.
 */
#include "foundation/files/open_stream_thread.h"

#include "foundation/files/file_errors.h"
#include "foundation/messages/interaction.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace ardela::foundation {

namespace {

std::ios::openmode OpenModeOf(TFileOpenMode mode)
{
    constexpr std::ios::openmode binary = std::ios::binary;
    switch (mode) {
    case TFileOpenMode::fmOpenRead:
        return binary | std::ios::in;
    case TFileOpenMode::fmOpenWrite:
        return binary | std::ios::out | std::ios::in; // an existing file, not emptied
    case TFileOpenMode::fmOpenReadWrite:
        return binary | std::ios::in | std::ios::out;
    case TFileOpenMode::fmCreate:
        return binary | std::ios::in | std::ios::out | std::ios::trunc;
    }
    // A value outside the enumeration opens for reading only.
    return binary | std::ios::in;
}

} // namespace

void PauseBetweenTries(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    Interaction().ProcessPendingEvents();
}

std::unique_ptr<std::fstream> TOpenStreamThread::OpenFile(const std::string& filename, TFileOpenMode mode,
                                                          int maxtry, int maxwait, const TRetryWait& wait)
{
    std::error_code lastError;
    for (int attempt = 0;; ++attempt) {
        auto stream = std::make_unique<std::fstream>(filename, OpenModeOf(mode));
        if (stream->is_open()) {
            return stream;
        }
        // Taken before the wait, which may change the system's last error.
        lastError = LastSystemError();
        // Counts the tries after the first: 3 gives four opens and three waits, 0 a single open
        // with no wait.
        if (attempt >= maxtry) {
            break;
        }
        wait(maxwait);
    }
    std::error_code ignored;
    // The error-code overload keeps a failed path lookup from throwing in place of the open error.
    RaiseOpenError(std::filesystem::absolute(filename, ignored).string(), lastError);
}

} // namespace ardela::foundation
