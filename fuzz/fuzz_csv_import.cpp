// Hostile CSV for the reader and the importer: the only failure allowed is
// EImportCSV_SQLException, and a table that loads must save and load again to as many rows and
// the same text.
#include "data/connection/import_csv_sql.h"
#include "data/connection/qd_memory_table.h"
#include "data/csv/csv_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ardela::data::EImportCSV_SQLException;
using ardela::data::TFieldType;
using ardela::data::TQDLoadFromCSV;
using ardela::data::TQDMemoryTable;

// The fields of every kind that a CSV cell can fill.
void AddTypedFields(TQDMemoryTable& table)
{
    table.AddFieldDef("ID", TFieldType::ftLargeint);
    table.AddFieldDef("Texte", TFieldType::ftString, 200);
    table.AddFieldDef("Montant", TFieldType::ftCurrency);
    table.AddFieldDef("Taux", TFieldType::ftFloat);
    table.AddFieldDef("Jour", TFieldType::ftDate);
    table.AddFieldDef("Moment", TFieldType::ftDateTime);
    table.AddFieldDef("Actif", TFieldType::ftBoolean);
    table.AddFieldDef("Photo", TFieldType::ftBlob);
}

void Load(TQDMemoryTable& table, const std::string& text, bool autoStructure, bool effaceDoublonIndex = false)
{
    TQDLoadFromCSV loader(nullptr);
    loader.ExecuteTexte(table, text, autoStructure, {}, {}, {}, effaceDoublonIndex);
    loader.RaiseException();
}

} // namespace

// The first byte chooses fields made from the header or the typed fields, the separator, unique
// indexes on the typed fields, and whether the rows they refuse are skipped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const bool autoStructure = (data[0] & 1) != 0;
    const char separator = (data[0] & 2) != 0 ? ',' : ';';
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    try {
        ardela::data::CsvReader reader(text, separator);
        std::vector<std::string> values;
        while (reader.Next(values)) {
        }
    } catch (const EImportCSV_SQLException&) {
    }

    const bool indexes = !autoStructure && (data[0] & 4) != 0;
    const bool effaceDoublonIndex = (data[0] & 8) != 0;
    TQDMemoryTable table;
    if (!autoStructure) {
        AddTypedFields(table);
    }
    if (indexes) {
        table.AddIndex("ID", "ID", true);
        table.AddIndex("TexteJour", "Texte;Jour", true);
        table.AddIndex("Taux", "Taux;Moment;Photo", true);
    }
    table.Open();
    try {
        Load(table, text, autoStructure, effaceDoublonIndex);
    } catch (const EImportCSV_SQLException&) {
        return 0;
    }
    const std::string saved = table.SaveToString();
    // Read back without the unique indexes: a text cell saved empty comes back as an empty text,
    // not as the Null it was, and a Null is never a duplicate where an empty text can be.
    TQDMemoryTable again;
    if (autoStructure) {
        again.CreateTableAs(table);
    } else {
        AddTypedFields(again);
    }
    again.Open();
    Load(again, saved, false);
    if (again.RecordCount() != table.RecordCount() || again.SaveToString() != saved) {
        __builtin_trap();
    }
    return 0;
}
