// Hostile zip files for the reader: the only failure allowed is EZipException, and entries are
// only ever extracted to a file the caller names, in a folder removed at the end.
#include "foundation/files/zip_archive.h"
#include "testing/foundation/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Bigger entries raise before they fill the memory.
constexpr std::size_t kMaxEntryBytes = 1 << 20;

const ardela::testing::TempFolder& Folder()
{
    static const ardela::testing::TempFolder folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    const std::filesystem::path zip = Folder().path() / "archive.zip";
    const std::filesystem::path extracted = Folder().path() / "entry";
    std::ofstream(zip, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        const TZipReader reader(zip);
        for (const auto& name : reader.EntryNames()) {
            try {
                const std::string bytes = reader.Read(name, kMaxEntryBytes);
                reader.ExtractTo(name, extracted);
                if (std::filesystem::file_size(extracted) != bytes.size()) {
                    __builtin_trap();
                }
            } catch (const EZipException&) {
            }
        }
    } catch (const EZipException&) {
    }
    std::filesystem::remove(extracted);
    return 0;
}
