// Hostile JSON from outside (a server's answer, a base, a file): the bounded reader either gives a
// document or the discarded value, never a crash; a document it gives reads back from its own text.
#include "data/stores/outside_json.h"
#include "small_stack.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ardela::fuzzing::LimitStackToOneMegabyte();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto plain = ardela::data::ParseOutsideJson(text);
    const auto ordered = ardela::data::ParseOutsideOrderedJson(text);
    if (plain.is_discarded() != ordered.is_discarded()) {
        __builtin_trap();
    }
    if (!ordered.is_discarded() && ardela::data::ParseOutsideOrderedJson(ordered.dump()) != ordered) {
        __builtin_trap();
    }
    return 0;
}
