// ardela-standin --root DIR [--port N] [--cert PEM --key PEM] [--control]: the stand-in of the
// application server on 127.0.0.1, over HTTPS when given a certificate; --control serves the
// /_control/ requests of docs/protocol.md, which take no session.
// ardela-standin --root DIR --add-user NAME: adds a user, the password read from standard input.
// ardela-standin --root DIR --unlock NAME: lifts the lock of a logon that too many refused logins
// locked out, as an administrator of the server does.
#include "data/registration.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/files/file_util.h"
#include "server/directory/directory_services.h"
#include "standin_server.h"
#include "standin_users.h"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <map>
#include <optional>
#include <pthread.h>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: ardela-standin --root DIR [--port N] [--cert PEM --key PEM] [--control]\n"
    "       ardela-standin --root DIR --add-user NAME   (password on stdin)\n"
    "       ardela-standin --root DIR --unlock NAME\n";

int AddUser(const std::string& root, const std::string& name)
{
    std::string password;
    ardela::foundation::ScopedWipe wipe(password);
    std::getline(std::cin, password);
    ardela::standin::StandinUsers(root).Add(name, password);
    ardela::server::LeveBlocage(root, name);
    return 0;
}

int Serve(const std::string& root, int port,
          const std::optional<ardela::standin::StandinServer::TlsFiles>& tls, bool control)
{
    // Signals are taken by sigwait below, never by the server's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // what the saves of a killed stand-in left in its folder (its bases' restores, its files)
    ardela::foundation::PurgeFichiersTemporairesEcriture(root);
    ardela::standin::StandinServer server(root, {}, tls);
    server.ServeControl(control);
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
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto flag = std::find(arguments.begin(), arguments.end(), "--control");
    const bool control = flag != arguments.end();
    if (control) {
        arguments.erase(flag);
    }
    std::map<std::string, std::string> options;
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
        options[arguments[i]] = arguments[i + 1];
    }
    const auto known = [&] {
        for (const auto& [name, value] : options) {
            if (name != "--root" && name != "--port" && name != "--cert" && name != "--key" &&
                name != "--add-user" && name != "--unlock") {
                return false;
            }
        }
        return true;
    };
    if (arguments.size() % 2 != 0 || !options.contains("--root") || !known() ||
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
        if (options.contains("--unlock")) {
            ardela::server::LeveBlocage(root, options["--unlock"]);
            return 0;
        }
        std::optional<ardela::standin::StandinServer::TlsFiles> tls;
        if (options.contains("--cert")) {
            tls = ardela::standin::StandinServer::TlsFiles{options["--cert"], options["--key"]};
        }
        return Serve(root, options.contains("--port") ? std::stoi(options["--port"]) : 0, tls, control);
    } catch (const std::exception& e) {
        std::cerr << "ardela-standin: " << e.what() << "\n";
        return 1;
    }
}
