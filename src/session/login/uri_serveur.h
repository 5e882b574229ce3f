#pragma once

#include <optional>
#include <string>

namespace ardela::session {

// The address of a server as the server list keeps it: "http://host:port" or "https://host:port",
// the port optional (80 and 443 by default), a path allowed and ignored.
struct TUriServeur {
    std::string Host;
    int Port = 0;
    bool HTTPS = false;

    // None for a text that is no such address (another scheme, no host, a port that is no
    // number in 1 … 65535).
    static std::optional<TUriServeur> Parse(const std::string& uri);
};

} // namespace ardela::session
