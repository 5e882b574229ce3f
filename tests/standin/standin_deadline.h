#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ardela::standin {

// The deadline of a request's headers: a connection of the server's port whose headers have not
// all come within the deadline since it opened (or since its last answer) is shut, so that clients
// sending a byte now and then cannot hold the threads of the pool. A request being served, or one
// whose bytes wait unread for a thread, is never cut. Linux: the connections are found among the
// process's sockets.
class HeaderDeadline {
public:
    HeaderDeadline() = default;
    ~HeaderDeadline();
    HeaderDeadline(const HeaderDeadline&) = delete;
    HeaderDeadline& operator=(const HeaderDeadline&) = delete;

    void Start(int port, std::chrono::milliseconds deadline);
    void SetDeadline(std::chrono::milliseconds deadline);
    void Stop();
    // The headers of the connection's request have come / its answer is done.
    void Begun(const std::string& address, int port);
    void Ended(const std::string& address, int port);

private:
    using Key = std::pair<std::string, int>;
    struct Connection {
        std::chrono::steady_clock::time_point since;
        bool busy = false;
    };
    void Watch();
    void Sweep();

    int port_ = 0;
    std::chrono::milliseconds deadline_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<Key, Connection> connections_;
    std::thread watcher_;
};

// The pool of the server's threads with a bounded queue: when `places` connections wait already,
// the listener waits before it accepts another, which stays in the system's backlog.
class BoundedPool : public httplib::TaskQueue {
public:
    BoundedPool(std::size_t threads, std::size_t places);
    ~BoundedPool() override;
    BoundedPool(const BoundedPool&) = delete;
    BoundedPool& operator=(const BoundedPool&) = delete;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

private:
    void Work();

    const std::size_t places_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace ardela::standin
