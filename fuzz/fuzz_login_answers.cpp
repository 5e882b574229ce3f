// Hostile texts of the login road: the server's clause of the user's bases and the server
// addresses of the server list. A clause is refused with EBaseManager or, once accepted, cannot
// undo the condition that the client adds behind it; an address that reads gives a host and a
// port that read back the same.
#include "data/sql/sql_placeholders.h"
#include "session/login/base_manager.h"
#include "session/login/uri_serveur.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        session::TBaseManager::VerifieClauseServeur(text);
        // the client's own condition stays its one named parameter, outside any literal or comment
        const auto sql = "SELECT Titre FROM Base WHERE (" + text + ") AND Titre LIKE :Filtre";
        if (data::SqlPlaceholders::Names(sql) != std::vector<std::string>{"Filtre"}) {
            __builtin_trap();
        }
        const auto tokens = data::SqlPlaceholders::Tokenize(sql);
        if (tokens.empty() || tokens.back().kind != data::SqlToken::Kind::Placeholder) {
            __builtin_trap();
        }
    } catch (const session::EBaseManager&) {
    }

    if (const auto uri = session::TUriServeur::Parse(text)) {
        if (uri->Host.empty() || uri->Port < 1 || uri->Port > 65535) {
            __builtin_trap();
        }
        const auto again = session::TUriServeur::Parse((uri->HTTPS ? "https://" : "http://") + uri->Host +
                                                       ":" + std::to_string(uri->Port));
        if (!again || again->Host != uri->Host || again->Port != uri->Port || again->HTTPS != uri->HTTPS) {
            __builtin_trap();
        }
    }
    return 0;
}
