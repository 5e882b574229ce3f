// Hostile config.json files for the reader of configuration objects: the only failure allowed is
// EConfig, and an object that reads writes and reads again to the same JSON.
#include "foundation/files/json_file.h"
#include "foundation/serialisation/config_custom_mini.h"
#include "small_stack.h"
#include "testing/foundation/sample_classes.h"
#include "testing/foundation/temp_folder.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

const ardela::testing::TempFolder& Folder()
{
    // Built on first use and kept for the whole process, so each input reuses the same folder and
    // file path.
    static const ardela::testing::TempFolder folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ardela::fuzzing::LimitStackToOneMegabyte();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    using ardela::testing::SampleObject;
    RegisterClass<SampleObject>();
    RegisterClass<ardela::testing::SampleItem>();
    const std::string file = (Folder().path() / "config.json").string();
    // The temporary stream dies at the end of this statement, which flushes and closes the file
    // before the readers open it; truncating drops the tail of a longer earlier input.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A refusal here does not end the run: the same bytes still go to the second reader.
    try {
        TConfigCustomMini config;
        config.LoadFromFile(file);
    } catch (const EConfig&) {
    }
    SampleObject object;
    try {
        JsonVersObjet(LireFichierJson(file), object, file);
    } catch (const EConfig&) {
        return 0;
    }
    const auto once = ObjetVersJson(object);
    SampleObject again;
    // This reread sits outside the try blocks, so an EConfig raised on JSON just written escapes
    // and the fuzzer reports it as a crash.
    JsonVersObjet(nlohmann::json::parse(once.dump()), again, file);
    if (ObjetVersJson(again) != once) {
        __builtin_trap();
    }
    return 0;
}
