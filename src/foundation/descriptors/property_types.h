#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::foundation {

// Column types of the record classes whose meaning the descriptors carry (the ORM switches on
// them). T is the referenced record class; it may be incomplete where the column is declared.

// The ID of a row of table T.
template <typename T>
struct RecordId {
    std::int64_t value = 0;
    friend bool operator==(RecordId, RecordId) = default;
};

// The ID of a row of table T whose deletion deletes the row holding it.
template <typename T>
struct CascadeId {
    std::int64_t value = 0;
    friend bool operator==(CascadeId, CascadeId) = default;
};

// The change counter that the ORM raises on every add and update of the row.
struct TRecordVersion {
    std::int64_t value = 0;
    friend bool operator==(TRecordVersion, TRecordVersion) = default;
};

// The items of a collection property, owned by the object that holds the property.
template <typename T>
using Collection = std::vector<std::unique_ptr<T>>;

// A string-list property: one entry per line.
using StringList = std::vector<std::string>;

} // namespace ardela::foundation
