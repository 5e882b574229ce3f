// ardela-standin --root DIR --port N [--cert PEM --key PEM]: the stand-in of the application
// server on 127.0.0.1, over HTTPS when given a certificate.
#include "standin_server.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>

int main(int argc, char** argv)
{
    std::string root;
    int port = 0;
    std::optional<ardela::standin::StandinServer::TlsFiles> tls;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--root") {
            root = argv[i + 1];
        } else if (option == "--port") {
            port = std::atoi(argv[i + 1]);
        } else if (option == "--cert") {
            tls = tls.value_or(ardela::standin::StandinServer::TlsFiles{});
            tls->Certificate = argv[i + 1];
        } else if (option == "--key") {
            tls = tls.value_or(ardela::standin::StandinServer::TlsFiles{});
            tls->PrivateKey = argv[i + 1];
        }
    }
    if (root.empty() || argc % 2 == 0) {
        std::cerr << "usage: ardela-standin --root DIR [--port N] [--cert PEM --key PEM]\n";
        return 2;
    }
    // Signals are taken by sigwait below, never by the server's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        ardela::standin::StandinServer server(root, {}, tls);
        const int bound = server.Start(port);
        std::cout << "ardela-standin listening on 127.0.0.1:" << bound << std::endl;
        int received = 0;
        sigwait(&signals, &received);
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "ardela-standin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
