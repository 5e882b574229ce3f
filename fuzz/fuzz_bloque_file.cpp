// Hostile text for the sectioned-format reader. Besides not crashing, these must hold: writing
// what was read and reading it again changes nothing, as text and as file bytes (byte-order
// marks, ANSI); any value written comes back (trimmed); StrDecode undoes StrEncode and refuses
// bad text only with its own error.
#include "foundation/serialisation/bloque_file.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using ardela::foundation::EBloqueFileException;
using ardela::foundation::StrDecode;
using ardela::foundation::StrEncode;
using ardela::foundation::TBloqueFile;

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

std::string Trimmed(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') {
        ++first;
    }
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') {
        --last;
    }
    return text.substr(first, last - first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    const TBloqueFile read = TBloqueFile::CreateFromStr(input);
    const std::string written = read.Text();
    Check(TBloqueFile::CreateFromStr(written).Text() == written);

    std::istringstream bytes(input, std::ios::binary);
    TBloqueFile loaded;
    loaded.LoadFromStream(bytes);
    std::ostringstream saved(std::ios::binary);
    loaded.SaveToStream(saved);
    std::istringstream savedBytes(saved.str(), std::ios::binary);
    TBloqueFile reloaded;
    reloaded.LoadFromStream(savedBytes);
    std::ostringstream savedAgain(std::ios::binary);
    reloaded.SaveToStream(savedAgain);
    Check(savedAgain.str() == saved.str());
    for (const std::string& section : read.ReadSections()) {
        for (const std::string& key : read.ReadSection(section)) {
            (void)read.ReadInteger(section, key, 0), (void)read.ReadExtended(section, key, 0),
                (void)read.ReadBool(section, key, false);
        }
    }

    TBloqueFile value;
    value.WriteString("S", "k", input);
    Check(TBloqueFile::CreateFromStr(value.Text()).ReadString("S", "k", "") == Trimmed(input));

    Check(StrDecode(StrEncode(input)) == input);
    try {
        (void)StrDecode(input);
    } catch (const EBloqueFileException&) {
    }
    return 0;
}
