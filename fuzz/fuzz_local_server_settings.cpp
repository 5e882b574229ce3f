// Hostile text for the reader of the local server's "ServeurLocal.json": it answers settings of
// the stated lengths or raises ELocalServer, never anything else.
#include "session/login/local_server.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto settings = ardela::session::LocalServer::ReadSettings(text);
        if (settings.PasswordSalt.size() != 33 || settings.SignatureKey.size() != 48) {
            std::abort();
        }
    } catch (const ardela::session::ELocalServer&) {
    }
    return 0;
}
