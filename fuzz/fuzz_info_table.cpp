// The catalogue of exportable tables comes from the reference base of the server: every entry
// is read with its defaults, judged for export and written back the same, or the document is
// refused with its error.
#include "foundation/errors/error.h"
#include "foundation/serialisation/bloque_file.h"
#include "ui/lists/info_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ardela::ui::TInfoTable;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto catalogue = ardela::foundation::TBloqueFile::CreateFromStr(text);
        ardela::data::TSQLDroitsSecteur droits;
        droits.DroitsFichier.Include(ardela::data::TDroitFichier::dfLecture);
        for (const auto& section : catalogue.ReadSections()) {
            const auto entree = TInfoTable::LoadFromBF(nullptr, catalogue, section);
            if (!entree) {
                continue;
            }
            const bool permis = TInfoTable::CanExport(droits, entree->Droit(), entree->TypeBase(), 2);
            if (permis && (entree->Droit() & 16U) != 0) {
                __builtin_trap();
            }
            std::vector<std::string> tables;
            TInfoTable::GetVueTable(catalogue, section, tables);
            auto copie = ardela::foundation::TBloqueFile::CreateMemory();
            entree->SaveToBF(copie);
            const auto relue = TInfoTable::LoadFromBF(nullptr, copie, section);
            if (!relue || relue->Droit() != entree->Droit() || relue->TypeBase() != entree->TypeBase()) {
                __builtin_trap();
            }
        }
    } catch (const ardela::foundation::Error&) {
    }
    return 0;
}
