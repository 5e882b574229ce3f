// Hostile text typed as the time of a group's session: it is a time of the day or none, never a
// crash, an exception or a time outside the day.
#include "members/groupes/periode_groupe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto heure = ardela::members::LitHeure(text);
    if (heure && (heure->Value() < 0 || heure->Value() >= 1)) {
        std::abort();
    }
    if (heure) {
        (void)ardela::members::EcritHeure(*heure);
    }
    return 0;
}
