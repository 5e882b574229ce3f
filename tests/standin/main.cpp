// ardela-standin --root DIR [--port N] [--cert PEM --key PEM]: the stand-in of the application
// server on 127.0.0.1, over HTTPS when given a certificate.
// ardela-standin --root DIR --add-user NAME: adds a user, the password read from standard input.
#include "data/model/registration.h"
#include "foundation/crypto/scoped_wipe.h"
#include "standin_server.h"
#include "standin_users.h"

#include <csignal>
#include <iostream>
#include <map>
#include <optional>
#include <pthread.h>
#include <string>

namespace {

constexpr const char* kUsage = "usage: ardela-standin --root DIR [--port N] [--cert PEM --key PEM]\n"
                               "       ardela-standin --root DIR --add-user NAME   (password on stdin)\n";

int AddUser(const std::string& root, const std::string& name)
{
    std::string password;
    ardela::foundation::ScopedWipe wipe(password);
    std::getline(std::cin, password);
    ardela::standin::StandinUsers(root).Add(name, password);
    return 0;
}

int Serve(const std::string& root, int port,
          const std::optional<ardela::standin::StandinServer::TlsFiles>& tls)
{
    // Signals are taken by sigwait below, never by the server's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ardela::standin::StandinServer server(root, {}, tls);
    const int bound = server.Start(port);
    std::cout << "ardela-standin listening on 127.0.0.1:" << bound << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    server.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) {
        options[argv[i]] = argv[i + 1];
    }
    const auto known = [&] {
        for (const auto& [name, value] : options) {
            if (name != "--root" && name != "--port" && name != "--cert" && name != "--key" &&
                name != "--add-user") {
                return false;
            }
        }
        return true;
    };
    if (argc % 2 == 0 || !options.contains("--root") || !known() ||
        options.contains("--cert") != options.contains("--key")) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        ardela::data::RegisterDataLayer();
        const std::string& root = options["--root"];
        if (options.contains("--add-user")) {
            return AddUser(root, options["--add-user"]);
        }
        std::optional<ardela::standin::StandinServer::TlsFiles> tls;
        if (options.contains("--cert")) {
            tls = ardela::standin::StandinServer::TlsFiles{options["--cert"], options["--key"]};
        }
        return Serve(root, options.contains("--port") ? std::stoi(options["--port"]) : 0, tls);
    } catch (const std::exception& e) {
        std::cerr << "ardela-standin: " << e.what() << "\n";
        return 1;
    }
}
