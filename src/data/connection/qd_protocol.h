#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ardela::data {

// The kinds of base a session or a connection talks to; the ordinals key the dialect registry.
enum class TProtocol : int {
    mysql,
    sqlite,
    postgresql,
    interne,
    mssql,
    ado,
    sqliteansi,
    SynopseLocal,
    SynopseHTTP,
};

inline constexpr std::array<std::string_view, 9> kProtocolNames = {
    "mysql", "sqlite", "postgresql", "interne", "mssql", "ado", "sqliteansi", "SynopseLocal", "SynopseHTTP"};

inline std::string_view ProtocolName(TProtocol protocol)
{
    return kProtocolNames.at(static_cast<std::size_t>(protocol));
}

// The protocol of that enumeration name (exact case), none when the name is unknown.
inline std::optional<TProtocol> ProtocolFromName(std::string_view name)
{
    for (std::size_t i = 0; i < kProtocolNames.size(); ++i) {
        if (kProtocolNames[i] == name) {
            return static_cast<TProtocol>(i);
        }
    }
    return std::nullopt;
}

} // namespace ardela::data
