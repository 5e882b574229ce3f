// Hostile JSON from outside (a server's answer, a base, a file): the bounded reader either gives a
// document or the discarded value, never a crash, and the one nlohmann's parse gives; a document it
// gives reads back from its own text.
// The one-pass reader of result tables sees the members and items that the document holds.
#include "data/orm/outside_json.h"
#include "small_stack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ardela::fuzzing::LimitStackToOneMegabyte();
    return 0;
}

namespace {

// The items of the result table, kept in order.
class Items : public ardela::data::IOutsideJsonItems {
public:
    void Clear() override { items.clear(); }
    void Add(ardela::data::OutsideJsonItem&& item) override { items.push_back(std::move(item)); }

    std::vector<ardela::data::OutsideJsonItem> items;
};

// Whether the document nests more containers than `depth`; the walk goes no deeper than that.
bool DeeperThan(const nlohmann::json& document, int depth)
{
    if (!document.is_structured()) {
        return false;
    }
    if (depth == 0) {
        return true;
    }
    return std::any_of(document.begin(), document.end(),
                       [&](const nlohmann::json& item) { return DeeperThan(item, depth - 1); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto plain = ardela::data::ParseOutsideJson(text);
    const auto ordered = ardela::data::ParseOutsideOrderedJson(text);
    if (plain.is_discarded() != ordered.is_discarded()) {
        __builtin_trap();
    }
    // as nlohmann's own parse reads it, but for the depth bound
    for (const bool comments : {false, true}) {
        const auto mine = comments ? ardela::data::ParseOutsideJson(text, true) : plain;
        const auto theirs = nlohmann::json::parse(text, nullptr, false, comments);
        if (mine.is_discarded() ? !theirs.is_discarded() && !DeeperThan(theirs, ardela::data::kMaxJsonDepth)
                                : theirs.is_discarded() || mine.dump() != theirs.dump()) {
            __builtin_trap();
        }
    }
    if (!ordered.is_discarded() && ardela::data::ParseOutsideOrderedJson(ordered.dump()) != ordered) {
        __builtin_trap();
    }
    Items read;
    const auto table = ardela::data::ReadOutsideResultTable(text, read);
    if (table.Object != plain.is_object()) {
        __builtin_trap();
    }
    if (!table.Object) {
        return 0;
    }
    const bool hasValues = plain.contains("values");
    if (table.FieldCount.has_value() != plain.contains("fieldCount") || table.HasValues != hasValues ||
        table.ValuesIsArray != (hasValues && plain["values"].is_array())) {
        __builtin_trap();
    }
    if (table.FieldCount && table.FieldCount->type() != plain["fieldCount"].type() &&
        (table.FieldCount->is_primitive() || plain["fieldCount"].is_primitive())) {
        __builtin_trap();
    }
    if (table.ValuesIsArray) {
        const auto& values = plain["values"];
        if (values.size() != read.items.size()) {
            __builtin_trap();
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            using Kind = ardela::data::OutsideJsonItem::Kind;
            const Kind kind = read.items[i].kind;
            const bool same = values[i].is_null()      ? kind == Kind::Null
                              : values[i].is_boolean() ? kind == Kind::Boolean
                              : values[i].is_string()  ? kind == Kind::Text && read.items[i].text == values[i]
                              : values[i].is_number()  ? kind == Kind::Integer || kind == Kind::Real
                                                       : kind == Kind::Container;
            if (!same) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
