/*
 * Watches a server's connections from a thread of its own and runs the server's tasks on a fixed
 * set of threads fed by a bounded queue. The watcher wakes at a fixed interval, lists the
 * process's sockets under /proc and compares them with a map keyed by the client's address and
 * port, which Begun and Ended update from the server's side. The pool blocks the caller that adds
 * a task while its queue is full, and empties the queue before its threads end.
 */
#include "standin_deadline.h"

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace ardela::standin {

namespace {

// The interval between two sweeps, so a late connection may live up to about this much longer than
// its deadline.
constexpr std::chrono::milliseconds kTour{200};

// The client's end of a connected socket of the process on that local port.
std::optional<std::pair<std::string, int>> PeerOf(int fd, int port)
{
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return std::nullopt;
    }
    sockaddr_storage local{};
    socklen_t size = sizeof(local);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.ss_family != AF_INET ||
        ntohs(reinterpret_cast<sockaddr_in&>(local).sin_port) != port) {
        return std::nullopt;
    }
    sockaddr_storage peer{};
    // getsockname overwrote the size with the length it used; the next call needs the full
    // capacity again.
    size = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.ss_family != AF_INET) {
        return std::nullopt; // the listening socket
    }
    const auto& in = reinterpret_cast<sockaddr_in&>(peer);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof(text));
    // The port is turned to host order, so that the pair equals the key built from the plain port
    // number given to Begun.
    return std::pair<std::string, int>{text, ntohs(in.sin_port)};
}

} // namespace

HeaderDeadline::~HeaderDeadline()
{
    // Destroying a std::thread that is still joinable ends the program, so the watcher is joined
    // first.
    Stop();
}

void HeaderDeadline::Start(int port, std::chrono::milliseconds deadline)
{
    port_ = port;
    deadline_ = deadline;
    stopping_ = false;
    // Started last: the thread reads the port, the deadline and the flag set above.
    watcher_ = std::thread([this] { Watch(); });
}

void HeaderDeadline::SetDeadline(std::chrono::milliseconds deadline)
{
    std::lock_guard lock(mutex_);
    deadline_ = deadline;
}

void HeaderDeadline::Stop()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so that the watcher cannot test the flag, miss the change and then
        // sleep through the notification.
        stopping_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) {
        watcher_.join();
    }
}

void HeaderDeadline::Begun(const std::string& address, int port)
{
    std::lock_guard lock(mutex_);
    // Creates the entry when the request came before any sweep had seen the connection.
    auto& connection = connections_[{address, port}];
    connection.busy = true;
}

void HeaderDeadline::Ended(const std::string& address, int port)
{
    std::lock_guard lock(mutex_);
    // The clock starts again at the answer, so a connection kept open gets a full deadline for its
    // next request.
    connections_[{address, port}] = {std::chrono::steady_clock::now(), false};
}

void HeaderDeadline::Watch()
{
    std::unique_lock lock(mutex_);
    // wait_for returns the predicate's value: false after a quiet interval, which leads to a
    // sweep, and true once Stop was called.
    while (!wake_.wait_for(lock, kTour, [this] { return stopping_; })) {
        // Sweep takes the same mutex, which is not recursive.
        lock.unlock();
        Sweep();
        lock.lock();
    }
}

void HeaderDeadline::Sweep()
{
    const auto now = std::chrono::steady_clock::now();
    std::set<Key> seen;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        const auto peer = PeerOf(fd, port_);
        if (!peer) {
            continue;
        }
        seen.insert(*peer);
        std::lock_guard lock(mutex_);
        // try_emplace leaves a known entry as it is, so its start time is not moved by later
        // sweeps. A new one counts from this sweep.
        const auto [found, added] = connections_.try_emplace(*peer, Connection{now, false});
        // bytes not read yet: the connection waits for a thread, and its time is not its own fault
        int unread = 0;
        if (!found->second.busy && now - found->second.since > deadline_ &&
            ioctl(fd, FIONREAD, &unread) == 0 && unread == 0) {
            // the reading thread sees the end of the stream and closes the connection
            shutdown(fd, SHUT_RDWR);
            connections_.erase(found);
        }
    }
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
        // Entries whose socket is gone are dropped. A busy one is kept even when unseen, since
        // Begun may have added it after the listing had passed.
        it = seen.contains(it->first) || it->second.busy ? std::next(it) : connections_.erase(it);
    }
}

BoundedPool::BoundedPool(std::size_t threads, std::size_t places) : places_(places)
{
    for (std::size_t n = 0; n < threads; ++n) {
        threads_.emplace_back([this] { Work(); });
    }
}

BoundedPool::~BoundedPool()
{
    shutdown();
}

void BoundedPool::enqueue(std::function<void()> fn)
{
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return stopping_ || queue_.size() < places_; });
    queue_.push_back(std::move(fn));
    work_.notify_one();
}

void BoundedPool::shutdown()
{
    {
        std::lock_guard lock(mutex_);
        // A second call, such as the destructor's after an explicit shutdown, finds no thread left
        // to join.
        if (stopping_ && threads_.empty()) {
            return;
        }
        stopping_ = true;
    }
    work_.notify_all();
    room_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

void BoundedPool::Work()
{
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Tested after the wait and before the flag matters: tasks still queued at shutdown
            // are run first.
            if (queue_.empty()) {
                return; // stopping, nothing left
            }
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        // The task was taken out of the queue, so one caller waiting in enqueue may go on while
        // this one runs.
        room_.notify_one();
        fn();
    }
}

} // namespace ardela::standin
