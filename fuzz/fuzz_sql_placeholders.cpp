// Hostile SQL texts for the placeholder tokenizer: tokens cover the text, and any text written as
// an inline value comes back as the one bound value of its placeholder.
#include "data/errors/qd_exceptions.h"
#include "data/sql/sql_placeholders.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::data;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string rebuilt;
    for (const auto& token : SqlPlaceholders::Tokenize(text)) {
        rebuilt += token.kind == SqlToken::Kind::Placeholder ? ":" + token.text
                   : token.kind == SqlToken::Kind::Inline    ? ":(" + token.text + "):"
                                                             : token.text;
    }
    if (rebuilt != text) {
        __builtin_trap();
    }
    SqlPlaceholders::Names(text);
    SqlPlaceholders::Normalise(text);
    SqlPlaceholders::Inline(text, [](const std::string& name) { return SqlPlaceholders::InlineText(name); });
    try {
        SqlPlaceholders::ToBound(text);
    } catch (const EQDConnection&) {
    }

    const auto bound =
        SqlPlaceholders::ToBound("x=" + SqlPlaceholders::InlineText(text) + " and y=?", {std::int64_t{1}});
    const auto* value = bound.values.size() == 2 ? std::get_if<std::string>(&bound.values[0]) : nullptr;
    if (bound.sql != "x=? and y=?" || value == nullptr || *value != text) {
        __builtin_trap();
    }
    return 0;
}
