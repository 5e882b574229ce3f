/*
 * Keeps the pairs in a vector and finds them by scanning from the start. `Insert`, `Delete` and
 * `GetName` raise on a bad index, while `GetFromIndex` and `SetFromIndex` tolerate it. `GetValues`
 * relies on that: an unknown name gives index -1, which comes back as Unassigned.
 */
#include "foundation/core/variant_list.h"

#include "foundation/text/text_case.h"

namespace ardela::foundation {

void TVariantList::CheckIndex(int index, int limit) const
{
    // `limit` is the last index accepted: `Count()` for an insertion, which may append, and
    // `Count() - 1` elsewhere, which is -1 on an empty list and so refuses every index.
    if (index < 0 || index > limit) {
        throw EListError("Index de liste hors limites (" + std::to_string(index) + ")");
    }
}

int TVariantList::Add(std::string name, Value value)
{
    items_.emplace_back(std::move(name), std::move(value));
    return Count() - 1;
}

void TVariantList::Insert(int index, std::string name, Value value)
{
    CheckIndex(index, Count());
    items_.emplace(items_.begin() + index, std::move(name), std::move(value));
}

void TVariantList::Delete(int index)
{
    CheckIndex(index, Count() - 1);
    items_.erase(items_.begin() + index);
}

int TVariantList::IndexOfName(std::string_view name) const
{
    for (int index = 0; index < Count(); ++index) {
        if (SameText(items_[static_cast<std::size_t>(index)].first, name)) {
            return index;
        }
    }
    return -1;
}

int TVariantList::IndexOfValue(const Value& value) const
{
    for (int index = 0; index < Count(); ++index) {
        // Equality crosses kinds, so a search for the integer 1 also stops at the text "1".
        if (items_[static_cast<std::size_t>(index)].second == value) {
            return index;
        }
    }
    return -1;
}

Value TVariantList::GetValues(std::string_view name) const
{
    return GetFromIndex(IndexOfName(name));
}

void TVariantList::SetValues(std::string_view name, Value value)
{
    const int index = IndexOfName(name);
    if (index < 0) {
        Add(std::string(name), std::move(value));
    } else {
        SetFromIndex(index, std::move(value));
    }
}

Value TVariantList::GetFromIndex(int index) const
{
    return InRange(index) ? items_[static_cast<std::size_t>(index)].second : Value();
}

void TVariantList::SetFromIndex(int index, Value value)
{
    if (InRange(index)) {
        items_[static_cast<std::size_t>(index)].second = std::move(value);
    }
}

const std::string& TVariantList::GetName(int index) const
{
    CheckIndex(index, Count() - 1);
    return items_[static_cast<std::size_t>(index)].first;
}

} // namespace ardela::foundation
