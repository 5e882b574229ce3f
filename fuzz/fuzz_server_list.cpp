// Hostile text for the reader of Serveurs.json: it never raises nor crashes, and what it reads
// is written back and read again to the same list.
#include "session/login/server_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace ardela::session;

// The list as its fields, passwords in clear: the enciphered form changes with every save.
static std::string Shown(const TServerList& list)
{
    std::string shown = list.LastServer + '\n';
    for (const auto& server : list.Servers) {
        shown += server->Name + '\t' + server->URI + '\n';
        for (const auto& login : server->Logins) {
            shown += login->Email + '\t' + login->Password + '\t' + login->Base + '\n';
        }
    }
    return shown;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool keySet = [] {
        TReglagesConnexion reglages;
        reglages.CleConnexion = std::string(63, 'k');
        SetReglagesConnexion(reglages);
        return true;
    }();
    (void)keySet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TServerList list;
    list.LoadFromText(text);
    if (list.Count() == 0) {
        return 0;
    }
    for (const auto& server : list.Servers) {
        (void)ParseServerAddress(server->URI);
    }
    TServerList again;
    again.LoadFromText(list.SaveToText());
    if (Shown(again) != Shown(list)) {
        std::abort();
    }
    return 0;
}
