#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace ardela::foundation {

enum class TFileOpenMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

// Called between two tries with the pause in milliseconds. The default sleeps; the Qt layer
// passes one that keeps the window alive, tests one that returns at once.
using TRetryWait = std::function<void(int milliseconds)>;

void SleepMilliseconds(int milliseconds);

// Opens a disk file, retrying while it cannot be opened (a file that another program still
// holds). On Linux opening never needs the window to be pumped meanwhile, so the tries run on
// the caller's thread and the pause goes through the wait function.
class TOpenStreamThread {
public:
    // maxtry retries after the first try, maxwait milliseconds apart; EFOpenError after the
    // last one with the full file name and the system's message.
    static std::unique_ptr<std::fstream> OpenFile(const std::string& filename, TFileOpenMode mode, int maxtry,
                                                  int maxwait, const TRetryWait& wait = SleepMilliseconds);
};

} // namespace ardela::foundation
