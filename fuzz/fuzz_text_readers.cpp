// Hostile text for the tolerant readers of typed and stored texts: none may read past its input
// or fail other than by its documented exception.
#include "foundation/errors/error.h"
#include "foundation/format/amount_text.h"
#include "foundation/text/base64.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_extract.h"
#include "foundation/text/version.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string decoded = Base64Decode(text);
    if (Base64Decode(Base64Encode(decoded)) != decoded) {
        __builtin_trap();
    }
    MajusculeSansAccent(text);
    DecoupeTexte(text, ';');
    EstEntier32(text);
    StrToMontantDef(text, Money());
    std::string rest(text);
    std::string word;
    while (ExtraitMot(rest, word)) {
    }
    try {
        StrToVersion(text);
    } catch (const EConvertError&) {
    }
    return 0;
}
