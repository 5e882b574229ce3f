// Text typed in the support console, cut into the statements the server runs: every statement
// holds code, each but the last is one SQLite calls whole, and cutting a statement again gives it
// back unchanged.
#include "data/sql/sqlite_database.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string texte(reinterpret_cast<const char*>(data), size);
    if (texte.find('\0') != std::string::npos) {
        return 0; // the console's text never holds one
    }
    const auto instructions = ardela::data::SplitSqlScript(texte);
    for (std::size_t i = 0; i < instructions.size(); ++i) {
        const auto& instruction = instructions[i];
        if (instruction.empty()) {
            std::abort();
        }
        if (i + 1 < instructions.size() && sqlite3_complete(instruction.c_str()) == 0) {
            std::abort();
        }
        const auto encore = ardela::data::SplitSqlScript(instruction);
        if (encore.size() != 1 || encore.front() != instruction) {
            std::abort();
        }
    }
    return 0;
}
