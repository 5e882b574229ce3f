// Hostile result tables from the server: the only failure allowed is EQDConnection, and every
// cell of a table that reads can be asked for.
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_table.h"
#include "small_stack.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ardela::fuzzing::LimitStackToOneMegabyte();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using ardela::data::TSQLTable;
    try {
        const TSQLTable table = TSQLTable::FromJson(std::string(reinterpret_cast<const char*>(data), size));
        for (std::size_t f = 0; f < table.FieldCount(); ++f) {
            table.FieldType(f);
            if (table.FieldIndex(table.FieldNames()[f]) < 0) {
                __builtin_trap();
            }
            for (std::size_t r = 0; r < table.RowCount(); ++r) {
                table.Get(r, f);
            }
        }
    } catch (const ardela::data::EQDConnection&) {
    }
    return 0;
}
