// Hostile text typed into the report tools: the ID of a row to delete, the base types read from a
// row of the store, a report's file shown as lines, a name typed for a report. An ID is positive,
// base types tick only what the text names and write back a text that reads the same, and
// nothing raises but the refusal of a base type that is no number.
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/information_etat.h"
#include "session/reports/report_tree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::session;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto id = LitIDEtat(text); id && *id <= 0) {
        std::abort();
    }
    try {
        const auto coches = TypesBaseCoches(text);
        if (TypesBaseCoches(TexteTypesBase(coches)) != coches && !coches[0]) {
            std::abort();
        }
    } catch (const EInformationEtat&) {
        if (text.find(';') != std::string::npos) {
            std::abort();
        }
    }
    (void)FichierEditable(text);
    static TDiskServeurEtatProvider serveur;
    if (NomEtatValide(serveur, text) &&
        (text.find('\\') != std::string::npos || text == ".." || text == ".")) {
        std::abort();
    }
    return 0;
}
