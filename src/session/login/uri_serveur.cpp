/*
 * Takes a server address apart into scheme, host and port, and answers none at the first part that
 * does not fit. The text is narrowed step by step, so the order counts: the scheme sets the
 * default port, and the path is cut off before a colon is searched.
 */
#include "session/login/uri_serveur.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace ardela::session {
namespace {

bool CommencePar(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool NomHoteValide(std::string_view host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
        });
    }
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
    });
}

} // namespace

std::optional<TUriServeur> TUriServeur::Parse(const std::string& uri)
{
    TUriServeur result;
    std::string_view rest(uri);
    if (CommencePar(rest, "https://")) {
        result.HTTPS = true;
        rest.remove_prefix(8);
    } else if (CommencePar(rest, "http://")) {
        rest.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    // Cuts at the first of the three signs, so a colon in a path or a query is not taken for a
    // port.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // a bracketed IPv6 address holds colons of its own
    const auto close = rest.starts_with('[') ? rest.find(']') : std::string_view::npos;
    // The search starts at the closing bracket: "[::1]:8080" gives the host "[::1]" and the port
    // 8080. An IPv6 address without brackets is cut at its first colon and refused.
    const auto colon = rest.find(':', close == std::string_view::npos ? 0 : close);
    const auto host = rest.substr(0, colon);
    if (!NomHoteValide(host)) {
        return std::nullopt;
    }
    result.Host = std::string(host);
    result.Port = result.HTTPS ? 443 : 80;
    if (colon != std::string_view::npos) {
        const auto port = rest.substr(colon + 1);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0;
            })) {
            return std::nullopt;
        }
        // At most five digits reach this line, so the conversion fits an int; the range test then
        // refuses 0 and 70000.
        result.Port = std::stoi(std::string(port));
        if (result.Port < 1 || result.Port > 65535) {
            return std::nullopt;
        }
    }
    return result;
}

} // namespace ardela::session
