// Hostile exchange files of multi-line entries: reading one fails only with
// EVortanBinFileException (its header alone too), and what reads as a list of entries saves and reads again
// the same.
#include "accounting/saisie/echange_multiligne.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

std::string Save(ardela::foundation::TArDeLaBinFile& file)
{
    std::ostringstream out;
    file.SaveToStream(out);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    ardela::accounting::RegisterEchangeMultiligne();
    // the magic first, so that the fuzzer spends its time on the items
    std::string bytes;
    for (char c : std::string("ARDELABINFILE")) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    bytes.append(reinterpret_cast<const char*>(data), size);
    // the header alone, as the open dialog reads it before it closes
    try {
        TArDeLaBinFile entete;
        std::istringstream in(bytes);
        entete.LoadFromStream(in, true);
    } catch (const EVortanBinFileException&) {
    }
    TArDeLaBinFile file;
    try {
        std::istringstream in(bytes);
        file.LoadFromStream(in);
    } catch (const EVortanBinFileException&) {
        return 0;
    }
    const auto* liste =
        dynamic_cast<const ardela::accounting::TMemTableList*>(file.GetItems("multiligne").get());
    if (liste == nullptr) {
        return 0;
    }
    const std::string once = Save(file);
    TArDeLaBinFile again;
    std::istringstream in(once);
    again.LoadFromStream(in);
    if (Save(again) != once) {
        __builtin_trap();
    }
    return 0;
}
