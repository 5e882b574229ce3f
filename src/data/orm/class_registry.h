#pragma once

#include "foundation/descriptors/descriptor.h"

#include <map>
#include <mutex>
#include <vector>

namespace ardela::data {

// Entries that table classes declare for themselves, read back with those of their ancestors.
// Classes declare at start-up, so the registry is guarded.
template <class Entry>
class TClassRegistry {
public:
    void Add(const foundation::ClassDescriptor& table, Entry entry)
    {
        const std::lock_guard lock(mutex_);
        entries_[&table].push_back(std::move(entry));
    }

    // Ancestors' entries first, each class's in declaration order.
    std::vector<Entry> Of(const foundation::ClassDescriptor& table) const
    {
        const std::lock_guard lock(mutex_);
        std::vector<const foundation::ClassDescriptor*> chain;
        for (const auto* c = &table; c != nullptr; c = c->Parent()) {
            chain.insert(chain.begin(), c);
        }
        std::vector<Entry> entries;
        for (const auto* c : chain) {
            const auto found = entries_.find(c);
            if (found != entries_.end()) {
                entries.insert(entries.end(), found->second.begin(), found->second.end());
            }
        }
        return entries;
    }

private:
    mutable std::mutex mutex_;
    std::map<const foundation::ClassDescriptor*, std::vector<Entry>> entries_;
};

} // namespace ardela::data
