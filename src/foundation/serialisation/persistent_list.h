#pragma once

#include "foundation/descriptors/descriptor.h"
#include "foundation/serialisation/component_stream.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ardela::foundation {

// Named objects in insertion order, names compared without regard to case. The list shares its
// objects with whoever else holds them: an object replaced or removed is freed only when nobody
// holds it any more.
class TPersistentList {
public:
    // What reading one object gave: the existing object filled in place, a new object of a
    // registered class, or nothing (no class of that name and no existing object).
    struct LoadedObject {
        Persistent* object = nullptr;
        std::unique_ptr<Persistent> created;
    };

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& Name(int index) const { return entries_.at(static_cast<std::size_t>(index)).first; }
    const std::shared_ptr<Persistent>& Items(int index) const
    {
        return entries_.at(static_cast<std::size_t>(index)).second;
    }
    // nullptr when absent.
    std::shared_ptr<Persistent> GetItemByName(std::string_view name) const;
    // Stores the object under the name, replacing the entry of that name; nullptr deletes it.
    void Add(std::string_view name, std::shared_ptr<Persistent> item);
    void Delete(int index);
    void Delete(std::string_view name);
    // -1 when absent.
    int Find(std::string_view name) const;
    void Clear() { entries_.clear(); }

    // The list stream form: "TPF0", vaList, per entry its name and its object, vaNull.
    std::string SaveToBytes() const;
    // Empty bytes leave the list unchanged. Objects already stored under a name are filled in
    // place; entries read so far stay when a later one fails.
    void LoadFromBytes(std::string_view bytes);
    void SaveToStream(std::ostream& stream) const;
    void LoadFromStream(std::istream& stream);
    void SaveToFile(const std::string& fileName) const;
    void LoadFromFile(const std::string& fileName);

    // One object: its class name, the byte length of its property data, the property data.
    static void SavePersistentToWriter(ComponentWriter& writer, const Persistent& object);
    // Only a registered class is ever made; an unreadable property raises EVortanBinFileException.
    static LoadedObject LoadPersistentFromReader(ComponentReader& reader, Persistent* existing);

private:
    std::vector<std::pair<std::string, std::shared_ptr<Persistent>>> entries_;
};

} // namespace ardela::foundation
