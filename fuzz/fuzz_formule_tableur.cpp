// Formulas are typed by a person or read from a workbook file: any text is read or refused with
// the workbook's error; what is read evaluates, and its written form reads back the same.
#include "reports/tableur/classeur.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::reports;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    try {
        const Formule f = Formule::Lit(texte);
        const std::string ecrit = f.Texte();
        if (Formule::Lit(ecrit).Texte() != ecrit) {
            std::abort();
        }
    } catch (const ETableur&) {
        return 0;
    }
    Classeur classeur;
    classeur.FeuilleNumero(0).SetSaisie(0, 0, "2");
    classeur.FeuilleNumero(0).SetSaisie(1, 1, "=" + texte);
    classeur.Recalcule(RepertoireFonctions());
    return 0;
}
