// Hostile scripts of a backup, run into a scratch base as a restore runs them: the only failures
// allowed are the data layer's errors, and nothing but the scratch base is ever written.
#include "data/files/restauration_sql.h"
#include "foundation/errors/error.h"
#include "testing/foundation/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const ardela::testing::TempFolder& Folder()
{
    static const ardela::testing::TempFolder folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    const fs::path script = Folder().path() / "script.sql";
    const fs::path destination = Folder().path() / "base.s3db";
    std::ofstream(script, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        ardela::data::RestoreScratchBase base(destination.string());
        base.ExecuteScript(script.string());
        base.ExecuteScript(script.string());
        base.Valide();
    } catch (const ardela::foundation::Error&) {
    }
    for (const auto& entry : fs::directory_iterator(Folder().path())) {
        if (entry.path() != script && entry.path() != destination) {
            __builtin_trap();
        }
    }
    fs::remove(destination);
    return 0;
}
