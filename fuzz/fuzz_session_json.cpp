// Hostile text for the readers of the saved user context and of the rights objects: none may
// crash or hang; the rights reader raises only ErrorDroits.
#include "session/contexts/contexte_utilisateur.h"
#include "session/rights/droits_secteur.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace ardela::session;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TContexteUtilisateur contexte(nullptr, 0, true);
    (void)contexte.FromJson(text);
    (void)contexte.ToJson();
    const auto document = nlohmann::ordered_json::parse(text, nullptr, false);
    try {
        (void)droits_json::FromJson<TDroitAdmin>(document);
        (void)droits_json::FromJson<TDroitFichier>(document);
    } catch (const ErrorDroits&) {
    }
    return 0;
}
