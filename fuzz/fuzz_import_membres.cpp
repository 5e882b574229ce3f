// Hostile files of persons or families for the import's header reader, its proposed mapping and
// the load through that mapping: the only failure allowed is EImportCSV_SQLException, a header
// that reads gives one mapping row per column, and a load that fails leaves no row behind.
#include "data/connection/import_csv_sql.h"
#include "data/connection/qd_memory_table.h"
#include "exchange/import_membres/charge_champs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using ardela::data::EImportCSV_SQLException;
using ardela::data::TFieldType;
using ardela::data::TQDMemoryTable;

// Base fields of each kind a mapped column takes.
const TQDMemoryTable& StructureBase()
{
    static const TQDMemoryTable* table = [] {
        auto* t = new TQDMemoryTable();
        t->AddFieldDef("Numero", TFieldType::ftLargeint);
        t->AddFieldDef("Famille", TFieldType::ftLargeint);
        t->AddFieldDef("Nom", TFieldType::ftWideString, 254);
        t->AddFieldDef("CodePostal", TFieldType::ftWideString, 10);
        t->AddFieldDef("Archive", TFieldType::ftBoolean);
        t->AddFieldDef("DateCreation", TFieldType::ftDateTime);
        t->Open();
        return t;
    }();
    return *table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto structure = ardela::exchange::StructureDepuisTexte(text);
        const auto mapping = ardela::exchange::MappingInitial(*structure, StructureBase());
        if (static_cast<int>(mapping.size()) != structure->FieldCount()) {
            std::abort();
        }
        auto table = ardela::exchange::InitTable(mapping, {"Archive", "ASupprimer"}, {"Adresse1", "Ville"});
        ardela::data::TQDLoadFromCSV loader(nullptr);
        loader.ExecuteTexte(*table, text, false, {}, {}, {});
        try {
            loader.RaiseException();
        } catch (const EImportCSV_SQLException&) {
            if (table->RecordCount() != 0) {
                std::abort();
            }
        }
    } catch (const EImportCSV_SQLException&) {
    }
    return 0;
}
