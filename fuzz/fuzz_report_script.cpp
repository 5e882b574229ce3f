// Report scripts come from user stores and imported files: any text compiles or is refused, runs
// or is stopped, with the engine's own errors only, within its time and memory budget.
#include "foundation/core/error_ardela.h"
#include "reports/registration.h"
#include "reports/script/moteur_script.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::reports;
    RegisterReportsLayer();
    const std::string_view texte(reinterpret_cast<const char*>(data), size);
    TMoteurScript moteur({std::chrono::milliseconds(200), std::size_t{4} << 20});
    moteur.ChargeModulesStandard();
    moteur.SetSilencieux(true);
    try {
        moteur.Execute(texte, "fuzz");
    } catch (const EScript&) {
    } catch (const ardela::foundation::EAbort&) {
    }
    try {
        // the same text as a memo's call
        moteur.Evalue(texte);
    } catch (const EScript&) {
    } catch (const ardela::foundation::EAbort&) {
    }
    return 0;
}
