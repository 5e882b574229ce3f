/*
 * Starts other programs and hands addresses to the user interface. Programs are started directly
 * with an argument vector and no shell, so arguments need no quoting and wildcards are not
 * expanded. The callers of Spawn differ in what follows: leave the program to a background thread
 * that reaps it, wait for its exit code, or collect its standard output first. Opening an address
 * starts nothing here; it checks the form of the address and passes it to Interaction.
 */
#include "foundation/platform/process_util.h"

#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; it passes our environment on to the child.
extern char** environ;

namespace ardela::foundation {

namespace {

void ShowError(const std::string& text)
{
    Interaction().MessageDialog({text, DialogType::Error, kButtonsOk, 0});
}

// 0 and the new process's id, or the errno of the failure; `outputFd` (when not -1) becomes its
// standard output.
int Spawn(const std::string& programme, const std::vector<std::string>& arguments, const std::string& folder,
          pid_t& pid, int outputFd = -1)
{
    std::vector<char*> argv;
    // The casts only fit the C signature. The pointers refer to the caller's strings, which
    // outlive the call.
    argv.push_back(const_cast<char*>(programme.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    const int error = ::posix_spawnp(&pid, programme.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// A program that nobody waits for must still be reaped, or it stays a zombie until we end.
void ReapInBackground(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool HasScheme(const std::string& cible, const std::string& scheme)
{
    return cible.size() > scheme.size() && SameText(std::string_view(cible).substr(0, scheme.size()), scheme);
}

} // namespace

bool LanceProgramme(const std::string& programme, const std::vector<std::string>& arguments)
{
    pid_t pid = 0;
    // True means only that the program started; its exit code is not reported.
    if (Spawn(programme, arguments, {}, pid) != 0) {
        return false;
    }
    ReapInBackground(pid);
    return true;
}

bool ExecuteProgramme(const std::string& programme, const std::vector<std::string>& arguments,
                      bool afficheErreur, bool ignoreCode, bool attendre)
{
    for (int i = 0; i < 3; ++i) {
        Interaction().ProcessPendingEvents();
    }
    // A bare name gives an empty folder: the child then keeps our current folder and is looked up
    // through PATH.
    const std::string folder = std::filesystem::path(programme).parent_path().string();
    pid_t pid = 0;
    if (const int error = Spawn(programme, arguments, folder, pid); error != 0) {
        ShowError("Error running \"" + programme + "\" n :" + std::to_string(error));
        return false;
    }
    if (!attendre) {
        ReapInBackground(pid);
        return true;
    }
    int status = 0;
    pid_t waited = 0;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        ShowError("Error testing end of " + programme + " err n :" + std::to_string(errno));
        return false;
    }
    if (ignoreCode) {
        return true;
    }
    // A program ended by a signal has no exit code, so it gets 128 plus the signal number, as in
    // shells: SIGKILL (9) gives 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 0) {
        return true;
    }
    // afficheErreur governs only this message; failures to start or to wait are shown in any case.
    if (afficheErreur) {
        ShowError("Error in " + programme + " err n :" + std::to_string(code));
    }
    return false;
}

int ExecuteProgrammeSortie(const std::string& programme, const std::vector<std::string>& arguments,
                           std::string& sortie, std::size_t maxOutput)
{
    sortie.clear();
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child, which holds only the copy
    // made as its standard output. Our write end is closed after the start, or the reads below
    // would never see the end of the output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    pid_t pid = 0;
    const int error = Spawn(programme, arguments, {}, pid, pipeFds[1]);
    ::close(pipeFds[1]);
    if (error != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // Beyond maxOutput the bytes are read but dropped, so the child never blocks on a full
        // pipe. With a limit of 10, 8 bytes held and 5 read, 2 are added. The inner minimum keeps
        // the unsigned subtraction from wrapping.
        sortie.append(
            buffer, std::min(static_cast<std::size_t>(got), maxOutput - std::min(maxOutput, sortie.size())));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void OuvreURL(const std::string& cible)
{
    const bool web =
        HasScheme(cible, "http://") || HasScheme(cible, "https://") || HasScheme(cible, "mailto:");
    const bool localFile = HasScheme(cible, "file://") || (!cible.empty() && cible[0] == '/');
    // Only these schemes and absolute paths go on; a relative name such as "doc.pdf" raises
    // EOuvreURL.
    if (!web && !localFile) {
        throw EOuvreURL("Adresse non autorisée : " + cible);
    }
    Interaction().OpenUrl(cible);
}

void OuvreDocument(const std::string& nom)
{
    OuvreURL(nom);
}

} // namespace ardela::foundation
