#include "foundation/core/var_args.h"

namespace ardela::foundation {

namespace {

// The byte length of the first `characters` characters of a UTF-8 text.
std::size_t Utf8Prefix(const std::string& text, std::size_t characters)
{
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < characters; ++count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) {
            ++i;
        }
    }
    return i;
}

} // namespace

void AddVarRecString(TArrayVarRec& arr, const std::string& text)
{
    arr.emplace_back(text.substr(0, Utf8Prefix(text, 255)));
}

void AddVarRecInteger(TArrayVarRec& arr, std::int64_t value)
{
    arr.emplace_back(value);
}

} // namespace ardela::foundation
