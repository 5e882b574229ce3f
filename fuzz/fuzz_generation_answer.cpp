// Hostile answers of a server to the run of a generation request: the wait reads them, or
// refuses them with its own exceptions, and never takes a refusal for an accepted run.
#include "accounting/generation/parametre_generation.h"
#include "canned_answer_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/errors/error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace ardela;

using fuzzing::Answer;

data::TSQLRestLocal& Base()
{
    return fuzzing::BaseAnsweringWith();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& base = Base();
    Answer().assign(reinterpret_cast<const char*>(data), size);
    data::TSQLParametreGeneration param;
    // already finished: an accepted run ends at its first poll
    param.Status = foundation::TStatusGeneration::sgValide;
    const auto id = base.Add(param);
    std::chrono::milliseconds now{0};
    accounting::TAttenteGeneration attente;
    attente.Horloge = [&now] { return now; };
    attente.Pause = [&now](std::chrono::milliseconds pause) { now += pause; };
    try {
        const auto resultat = accounting::Suivre(base, id, attente);
        // only the empty result (or null) of a 200 is an accepted run
        const bool accepte = Answer().find("\"result\"") != std::string::npos;
        if (resultat.Niveau != foundation::TNiveauErreur::neError && !accepte) {
            std::abort();
        }
    } catch (const foundation::Error&) {
    }
    base.Delete(data::TSQLParametreGeneration::StaticClass(), id);
    return 0;
}
