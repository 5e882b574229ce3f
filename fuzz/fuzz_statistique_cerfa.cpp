// The bounds and accounts of the donor statistics come from a report's script: any text gives
// rising bounds above 0 and non-empty accounts, or the statistics' own error; the statistics of
// what is read never fail on them.
#include "data/connection/qd_memory_table.h"
#include "members/dons/statistique_cerfa.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::members;
    using ardela::foundation::Money;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // the same text as the bounds, and cut in two as bounds then accounts
    const auto coupure = text.find('|');
    const std::string bornesTexte = coupure == std::string::npos ? text : text.substr(0, coupure);
    const std::string comptesTexte = coupure == std::string::npos ? text : text.substr(coupure + 1);
    std::vector<Money> bornes;
    std::vector<std::string> comptes;
    try {
        bornes = BornesStatistiqueCerfa(bornesTexte);
        comptes = ComptesStatistiqueCerfa(comptesTexte);
    } catch (const EStatistiqueCerfa&) {
        return 0;
    }
    Money avant;
    for (const Money borne : bornes) {
        if (borne <= avant) {
            __builtin_trap();
        }
        avant = borne;
    }
    for (const auto& compte : comptes) {
        if (compte.empty()) {
            __builtin_trap();
        }
    }
    const std::vector<DonStatistique> dons{{2024, "P1", comptes.front() + "000", Money::FromUnits(50)},
                                           {2024, "F2", "754000", Money::FromUnits(150)}};
    auto table = CalculeStatistiqueCerfa(dons, bornes, comptes);
    // band 0 counts every donor of the accounts once
    std::int64_t tous = 0;
    for (table->First(); !table->Eof(); table->Next()) {
        if (table->FieldValue("Tranche").ToInt64() == 0) {
            tous += table->FieldValue("NbDon").ToInt64();
        }
    }
    if (tous < 1 || tous > 2) {
        __builtin_trap();
    }
    return 0;
}
