/*
 * Keeps shared objects under names and converts the whole list to and from bytes. SaveToBytes
 * writes each name and passes the object to SavePersistentToWriter; LoadFromBytes walks the same
 * layout and merges what it reads into the current entries. The stream and file methods only carry
 * those bytes. Lookups by name go through Find, a linear search.
 */
#include "persistent_list.h"

#include "foundation/serialisation/bin_stream_io.h"
#include "foundation/serialisation/persistent_stream.h"
#include "foundation/text/text_case.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace ardela::foundation {

std::shared_ptr<Persistent> TPersistentList::GetItemByName(std::string_view name) const
{
    const int index = Find(name);
    return index < 0 ? nullptr : Items(index);
}

void TPersistentList::Add(std::string_view name, std::shared_ptr<Persistent> item)
{
    const int index = Find(name);
    if (!item) {
        if (index >= 0) {
            Delete(index);
        }
    } else if (index >= 0) {
        // Only the object is swapped: the entry keeps its position and the spelling of the name it
        // was first added with.
        entries_[static_cast<std::size_t>(index)].second = std::move(item);
    } else {
        entries_.emplace_back(std::string(name), std::move(item));
    }
}

void TPersistentList::Delete(int index)
{
    if (index < 0 || index >= Count()) {
        throw Error("Indice de liste hors limites (" + std::to_string(index) + ")");
    }
    entries_.erase(entries_.begin() + index);
}

void TPersistentList::Delete(std::string_view name)
{
    const int index = Find(name);
    if (index >= 0) {
        Delete(index);
    }
}

int TPersistentList::Find(std::string_view name) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (SameText(entries_[i].first, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TPersistentList::SavePersistentToWriter(ComponentWriter& writer, const Persistent& object)
{
    // The properties go to a buffer of their own first, because their byte length must stand in
    // front of them.
    std::string data;
    ComponentWriter dataWriter(data);
    WriteProperties(dataWriter, object);
    writer.WriteText(object.ClassName());
    writer.WriteInteger(static_cast<std::int64_t>(data.size()));
    writer.WriteRaw(data);
}

TPersistentList::LoadedObject TPersistentList::LoadPersistentFromReader(ComponentReader& reader,
                                                                        Persistent* existing)
{
    const std::string className = reader.ReadText();
    const std::int64_t length = reader.ReadInteger();
    if (length < 0 || static_cast<std::uint64_t>(length) > reader.Remaining()) {
        throw EVortanBinFileException("Longueur d'objet incorrecte : " + std::to_string(length));
    }
    // The object gets a reader limited to its own bytes. The outer reader is then past the block,
    // so an object of an unknown class can be skipped without understanding its properties.
    ComponentReader data(reader.ReadBytes(static_cast<std::size_t>(length)));

    LoadedObject loaded{existing, nullptr};
    const ClassDescriptor* registered = GetClass(className);
    // A new object is needed when nothing is stored yet or the stored one has another class. If
    // the class is not registered, the existing object, when there is one, takes the properties.
    // After a creation, object points at what created owns.
    if (registered && (!existing || &existing->ClassType() != registered)) {
        if (!registered->CanCreate()) {
            throw EVortanBinFileException("La classe " + className + " ne peut pas être instanciée");
        }
        loaded.created = registered->Create();
        loaded.object = loaded.created.get();
    }
    if (loaded.object) {
        while (!data.AtEnd()) {
            ReadProperty(data, *loaded.object);
        }
    }
    return loaded;
}

std::string TPersistentList::SaveToBytes() const
{
    std::string bytes;
    ComponentWriter writer(bytes);
    writer.WriteSignature();
    writer.WriteListBegin();
    for (const auto& [name, item] : entries_) {
        writer.WriteText(name);
        SavePersistentToWriter(writer, *item);
    }
    writer.WriteListEnd();
    return bytes;
}

void TPersistentList::LoadFromBytes(std::string_view bytes)
{
    if (bytes.empty()) {
        return;
    }
    ComponentReader reader(bytes);
    reader.ReadSignature();
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        const std::string name = reader.ReadText();
        // This copy of the pointer keeps the object alive while its properties are being filled
        // in.
        const std::shared_ptr<Persistent> existing = GetItemByName(name);
        LoadedObject loaded = LoadPersistentFromReader(reader, existing.get());
        if (loaded.created) {
            Add(name, std::shared_ptr<Persistent>(std::move(loaded.created)));
        } else if (!loaded.object) {
            Delete(name);
        }
    }
    reader.ReadListEnd();
}

void TPersistentList::SaveToStream(std::ostream& stream) const
{
    WriteAll(stream, SaveToBytes());
}

void TPersistentList::LoadFromStream(std::istream& stream)
{
    // The cap is the one TVortanBinFile puts on its blocks.
    LoadFromBytes(ReadAtMost(stream, kMaxBinFileBlockSize));
}

void TPersistentList::SaveToFile(const std::string& fileName) const
{
    SaveBinaryFile(fileName, [this](std::ostream& file) { SaveToStream(file); });
}

void TPersistentList::LoadFromFile(const std::string& fileName)
{
    std::ifstream file = OpenBinaryFile(fileName);
    LoadFromStream(file);
}

} // namespace ardela::foundation
