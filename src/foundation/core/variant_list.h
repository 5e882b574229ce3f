#pragma once

#include "foundation/core/value.h"
#include "foundation/errors/error.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ardela::foundation {

// An index outside a list.
class EListError : public Error {
public:
    using Error::Error;
};

// An ordered list of name and value pairs: field values, default values, parameter lists.
// Names are compared without regard to case and may repeat; lookups by name find the first pair.
// The list holds its values: copies are deep.
class TVariantList {
public:
    int Count() const { return static_cast<int>(items_.size()); }

    // Appends and returns the index of the new pair.
    int Add(std::string name, Value value);
    int Add(Value value) { return Add(std::string(), std::move(value)); }
    // EListError unless 0 <= index <= Count().
    void Insert(int index, std::string name, Value value);
    // EListError unless 0 <= index < Count().
    void Delete(int index);
    void Clear() { items_.clear(); }
    void Assign(const TVariantList& source) { items_ = source.items_; }

    // -1 when there is none.
    int IndexOfName(std::string_view name) const;
    // By variant equality; -1 when there is none.
    int IndexOfValue(const Value& value) const;

    // A copy of the first pair's value of that name; Unassigned when there is none.
    Value GetValues(std::string_view name) const;
    // Replaces the first pair's value of that name, or appends the pair.
    void SetValues(std::string_view name, Value value);
    // Unassigned when the index is out of range.
    Value GetFromIndex(int index) const;
    // An index out of range is ignored.
    void SetFromIndex(int index, Value value);
    // EListError unless 0 <= index < Count().
    const std::string& GetName(int index) const;

    // The read sides of the properties Names, Values and ValueFromIndex.
    const std::string& Names(int index) const { return GetName(index); }
    Value Values(std::string_view name) const { return GetValues(name); }
    Value ValueFromIndex(int index) const { return GetFromIndex(index); }

private:
    bool InRange(int index) const { return index >= 0 && index < Count(); }
    void CheckIndex(int index, int limit) const;

    std::vector<std::pair<std::string, Value>> items_;
};

} // namespace ardela::foundation
