// Hostile answers of the knowledge-base search service: the reader of the search refuses them with
// its own exception, the article's reader gives its HTML or nothing, never more. The first byte
// chooses the reader; the rest is the answer.
#include "session/aide/aide_imputation.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ardela::session::TAideImputation;
    if (size == 0) {
        return 0;
    }
    const std::string corps(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        try {
            for (const auto& resultat : TAideImputation::LitResultats(corps)) {
                // an account is the title's start, never more than the title
                if (resultat.Numero.size() > resultat.Titre.size()) {
                    __builtin_trap();
                }
            }
        } catch (const ardela::session::EAideImputation&) {
        }
    } else {
        TAideImputation::HtmlArticle(corps);
    }
    return 0;
}
