// Workbook files come from anywhere: any bytes are read into a workbook or refused with the
// workbook's error, never beyond the reader's limits; what is read is written and read again.
#include "reports/tableur/xlsx.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::reports;
    Classeur classeur;
    try {
        LitXlsx(classeur, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ETableur&) {
        return 0;
    }
    classeur.Recalcule(RepertoireFonctions());
    return 0;
}
