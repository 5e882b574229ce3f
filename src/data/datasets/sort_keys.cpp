/*
 * Turns a column's cells into unsigned integers whose order is that of the values. SortKeysOf
 * picks the method by field family: numbers, booleans and dates are mapped one by one through
 * KeysOf, while TextKeys has to see the whole column before it can rank its texts. In both, a null
 * leaves the initial 0, and one cell of an unexpected type gives up the keys of the whole column.
 */
#include "data/datasets/sort_keys.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace ardela::data {

using foundation::Value;

namespace {

constexpr std::uint64_t kSign = 1ULL << 63;

// Flipping the sign bit puts negatives below positives in unsigned order: -1 gives
// 0x7FFFFFFFFFFFFFFF, 0 gives 0x8000000000000000. The smallest integer gives 0, the same as null.
std::uint64_t IntKey(std::int64_t v)
{
    return static_cast<std::uint64_t>(v) ^ kSign;
}

std::uint64_t DoubleKey(double v)
{
    // -0.0 and 0.0 are equal but differ in bits, so both become 0.0. Negatives grow in bits as
    // they fall in value, hence the inversion: -2.0 gives 0x3FFFFFFFFFFFFFFF, -1.0 gives
    // 0x400FFFFFFFFFFFFF and 1.0 gives 0xBFF0000000000000.
    const auto bits = std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v);
    return (bits & kSign) ? ~bits : bits | kSign;
}

std::string Folded(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return folded;
}

template <class T, class Key>
std::optional<std::vector<std::uint64_t>>
KeysOf(std::size_t count, const std::function<const Value&(std::size_t)>& cell, Key key)
{
    std::vector<std::uint64_t> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Value& value = cell(i);
        if (value.HoldsNoValue()) {
            continue;
        }
        const T* typed = value.Get<T>();
        if (!typed) {
            return std::nullopt;
        }
        keys[i] = key(*typed);
    }
    return keys;
}

std::optional<std::vector<std::uint64_t>> TextKeys(std::size_t count,
                                                   const std::function<const Value&(std::size_t)>& cell)
{
    std::unordered_map<std::string, std::uint64_t> ids;
    // Texts as written, met before: most repeat, and need no folded copy then.
    std::unordered_map<std::string_view, std::uint64_t> seen;
    std::vector<std::uint64_t> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Value& value = cell(i);
        if (value.HoldsNoValue()) {
            continue;
        }
        const auto* text = value.Get<std::string>();
        if (!text) {
            return std::nullopt;
        }
        // The views in seen point into the cells' own texts, so cell must return references that
        // stay valid until the end, not temporaries.
        auto found = seen.find(*text);
        if (found == seen.end()) {
            found = seen.emplace(*text, ids.try_emplace(Folded(*text), ids.size() + 1).first->second).first;
        }
        keys[i] = found->second;
    }
    // Ids in order of appearance become ranks in text order; 0 stays for null.
    std::vector<const std::pair<const std::string, std::uint64_t>*> distinct;
    distinct.reserve(ids.size());
    for (const auto& entry : ids) {
        distinct.push_back(&entry);
    }
    std::sort(distinct.begin(), distinct.end(), [](auto* a, auto* b) { return a->first < b->first; });
    // Texts "b", "A", "B" get ids 1, 2, 1; sorted, "A" comes before "B", so id 2 has rank 1 and id
    // 1 has rank 2, and the keys become 2, 1, 2.
    std::vector<std::uint64_t> rank(ids.size() + 1, 0);
    for (std::size_t r = 0; r < distinct.size(); ++r) {
        rank[distinct[r]->second] = r + 1;
    }
    for (auto& key : keys) {
        key = rank[key];
    }
    return keys;
}

} // namespace

std::optional<std::vector<std::uint64_t>> SortKeysOf(TFieldType type, std::size_t count,
                                                     const std::function<const Value&(std::size_t)>& cell)
{
    switch (FamilyOf(type)) {
    case TFieldFamily::Text:
        return TextKeys(count, cell);
    case TFieldFamily::Integer:
        return KeysOf<std::int64_t>(count, cell, IntKey);
    case TFieldFamily::Boolean:
        // Starts at 1 so that false stays apart from the 0 of a null.
        return KeysOf<bool>(count, cell, [](bool v) -> std::uint64_t { return v ? 2 : 1; });
    case TFieldFamily::Float:
        return KeysOf<double>(count, cell, DoubleKey);
    case TFieldFamily::Currency:
        return KeysOf<foundation::Money>(count, cell, [](foundation::Money v) { return IntKey(v.Raw()); });
    case TFieldFamily::DateTime:
        return KeysOf<foundation::TDateTime>(count, cell,
                                             [](foundation::TDateTime v) { return DoubleKey(v.Value()); });
    default:
        return std::nullopt;
    }
}

} // namespace ardela::data
