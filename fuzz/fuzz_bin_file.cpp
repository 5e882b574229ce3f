// Hostile bin-files and exchange files: the only failure allowed is EVortanBinFileException, and
// whatever loads must save and load again to the same bytes.
#include "foundation/serialisation/ardela_bin_file.h"
#include "testing/foundation/sample_classes.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The first byte chooses the container and whether the right magic goes first, so that the
// fuzzer spends its time past the magic.
std::string Input(const std::uint8_t* data, std::size_t size, bool& exchange)
{
    exchange = size > 0 && (data[0] & 1) != 0;
    const bool withMagic = size > 0 && (data[0] & 2) != 0;
    std::string bytes;
    if (withMagic) {
        for (char c : std::string(exchange ? "ARDELABINFILE" : "VORTANBINFILE")) {
            bytes.push_back(c);
            bytes.push_back('\0');
        }
    }
    if (size > 0) {
        bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    }
    return bytes;
}

template <typename File>
void LoadAndResave(const std::string& bytes)
{
    using ardela::foundation::EVortanBinFileException;
    File file;
    try {
        std::istringstream in(bytes);
        file.LoadFromStream(in);
    } catch (const EVortanBinFileException&) {
        return;
    }
    std::ostringstream once;
    file.SaveToStream(once);
    File again;
    std::istringstream in(once.str());
    again.LoadFromStream(in);
    std::ostringstream twice;
    again.SaveToStream(twice);
    if (once.str() != twice.str()) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    RegisterClass<ardela::testing::SampleObject>();
    RegisterClass<ardela::testing::SampleItem>();
    bool exchange = false;
    const std::string bytes = Input(data, size, exchange);
    if (exchange) {
        LoadAndResave<TArDeLaBinFile>(bytes);
    } else {
        LoadAndResave<TVortanBinFile>(bytes);
    }
    return 0;
}
