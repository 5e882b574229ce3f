#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ardela::data {

// What the HTTP client of the ORM may be told; the defaults serve the program, tests shorten
// the time-outs and replace the wait.
struct THttpClientSettings {
    std::chrono::milliseconds ConnectTimeout{10000};
    std::chrono::milliseconds Timeout{60000};
    // Certificates to trust besides none; empty: the system's store.
    std::string CAFile;
    // The pause before the last login attempt.
    std::chrono::milliseconds AuthenticationPause{5000};
    // How a pause is waited; empty: the calling thread sleeps.
    std::function<void(std::chrono::milliseconds)> Wait;
    // Logins again after a refused session, in a row, before the refusal is raised.
    int MaxAuthenticateRetry = 3;
    // The largest answer body taken in memory; a longer one raises.
    std::size_t MaxAnswerSize = std::size_t{512} << 20;
};

struct THttpAnswer {
    long Status = 0;
    std::string Body;
};

using THttpParams = std::vector<std::pair<std::string, std::string>>;

// One kept-alive HTTP(S) link to a server: the same curl handle serves every request, TLS
// certificates and host names are checked, transport failures raise EQDConnection.
class THttpTransport {
public:
    THttpTransport(std::string host, int port, bool https, THttpClientSettings settings);
    ~THttpTransport();
    THttpTransport(const THttpTransport&) = delete;
    THttpTransport& operator=(const THttpTransport&) = delete;

    const THttpClientSettings& Settings() const { return settings_; }
    bool Https() const { return https_; }
    // Secrets may travel: over TLS, or to this machine.
    bool SecretsAllowed() const;
    // "localhost" or a literal loopback address (127.0.0.0/8, ::1), never a name that a name
    // server could answer with another machine.
    static bool IsLoopback(std::string_view host);

    // `target` is the path and query; `headers` are full header lines.
    THttpAnswer Request(std::string_view method, const std::string& target,
                        const std::vector<std::string>& headers = {}, const std::string& body = {},
                        std::string_view contentType = {});

    static std::string UrlEncode(std::string_view text);
    // "?" and the URL-encoded pairs in their order; empty without parameters.
    static std::string Query(const THttpParams& params);

private:
    struct Handle;
    std::string base_;
    std::string host_;
    bool https_;
    THttpClientSettings settings_;
    std::unique_ptr<Handle> handle_;
};

} // namespace ardela::data
