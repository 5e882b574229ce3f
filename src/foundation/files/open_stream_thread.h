#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace ardela::foundation {

enum class TFileOpenMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

// Called between two tries with the pause in milliseconds; tests pass one that returns at once.
using TRetryWait = std::function<void(int milliseconds)>;

// Sleeps, then lets the user interface handle its pending events (IInteraction).
void PauseBetweenTries(int milliseconds);

// Opens a disk file, retrying while it cannot be opened (a file that another program still
// holds). Opening never blocks on Linux, so no worker thread is needed: the tries run on the
// caller's thread and the window stays alive through the wait between them.
class TOpenStreamThread {
public:
    // maxtry retries after the first try, maxwait milliseconds apart; EFOpenError after the
    // last one with the full file name and the system's message.
    static std::unique_ptr<std::fstream> OpenFile(const std::string& filename, TFileOpenMode mode, int maxtry,
                                                  int maxwait, const TRetryWait& wait = PauseBetweenTries);
};

} // namespace ardela::foundation
