// A FEC file chosen by the user is read by the import wizard and by the re-read of an export:
// it is read whole into the table, or refused with the line; a file read is written and read
// again to the same rows.
#include "data/connection/qd_memory_table.h"
#include "exchange/fec/fichier_fec.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::exchange;
    static const TStructureFec structure =
        LitStructureFec("Numero;FieldName;Format;Taille;Type1;Type2;Type3;Type4;TailleEcran\n"
                        "1;JournalCode;ftString;20;x;x;x;x;40\n3;EcritureNum;ftString;20;x;x;x;x;50\n"
                        "4;EcritureDate;ftDateTime;0;x;x;x;x;70\n11;EcritureLib;ftString;200;x;x;x;x;200\n"
                        "12;Debit;ftCurrency;0;x;x;x;x;70\n13;Credit;ftCurrency;0;x;x;x;x;70\n");
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto table = CreerTableFec(structure, "Type4");
    try {
        ChargeTexteFec(text, *table);
    } catch (const EFichierFec&) {
        if (table->RecordCount() != 0) {
            __builtin_trap();
        }
        return 0;
    }
    const std::string written = TexteFec(*table);
    auto again = CreerTableFec(structure, "Type4");
    for (const auto& field : table->FieldDefs()) {
        if (again->FindField(field.Name) < 0) {
            again->AddFieldDef(field.Name, field.DataType, field.Size);
        }
    }
    try {
        ChargeTexteFec(written, *again);
    } catch (const EFichierFec&) {
        __builtin_trap();
    }
    if (again->RecordCount() != table->RecordCount() || TexteFec(*again) != written) {
        __builtin_trap();
    }
    return 0;
}
