/*
 * Spawns a program with its standard output on a pipe and blocks until the first byte comes
 * through, so the caller knows that its work has begun.
 */
#include "testing/foundation/ready_process.h"

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace ardela::testing {

pid_t StartReadyProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    // argv points into these strings, so they must stay unchanged until posix_spawn has returned.
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    char started = 0;
    // The parent's write end is closed by now, so a child that exits without writing ends the read
    // with 0 and gives -1, not an endless wait.
    const bool ready = spawned == 0 && ::read(pipeEnds[0], &started, 1) == 1;
    ::close(pipeEnds[0]);
    return ready ? pid : -1;
}

} // namespace ardela::testing
