#pragma once

// A small SMTP server of the tests on 127.0.0.1: it takes any login, refuses the recipients it
// is told to refuse, and records every message it accepts.

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ardela::server::testing {

struct MessageRecu {
    std::string De;
    std::vector<std::string> Pour;
    std::string Donnees; // the message as sent, dot-stuffing undone
};

class ServeurSMTP {
public:
    ServeurSMTP();
    ~ServeurSMTP();
    ServeurSMTP(const ServeurSMTP&) = delete;
    ServeurSMTP& operator=(const ServeurSMTP&) = delete;

    int Port() const { return port_; }
    void Refuse(const std::string& adresse);
    std::vector<MessageRecu> Messages() const;

private:
    void Boucle();
    void Session(int client);

    int ecoute_ = -1;
    int port_ = 0;
    std::atomic<bool> arret_{false};
    mutable std::mutex mutex_;
    std::set<std::string> refuses_;
    std::vector<MessageRecu> messages_;
    std::thread thread_;
};

} // namespace ardela::server::testing
