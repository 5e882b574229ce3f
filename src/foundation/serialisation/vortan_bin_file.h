#pragma once

#include "foundation/descriptors/descriptor.h"
#include "foundation/serialisation/component_stream.h"
#include "foundation/serialisation/persistent_list.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace ardela::foundation {

class TVortanBinFileHeader : public Persistent {
    ARDELA_PERSISTENT(TVortanBinFileHeader, Persistent)

    std::string Title;
    std::string Description;
    std::string Identity;
};

// A binary container file: the magic text in UTF-16LE, then a header block and an items block,
// each "length (int32), flag (0 plain, 1 zlib), data"; blocks of 128 bytes or more are
// compressed. The header is one object, the items a TPersistentList.
class TVortanBinFile {
public:
    TVortanBinFile();
    virtual ~TVortanBinFile() = default;
    TVortanBinFile(const TVortanBinFile&) = delete;
    TVortanBinFile& operator=(const TVortanBinFile&) = delete;

    // Created from HeaderClass() on first use.
    TVortanBinFileHeader& Header();
    void SetHeader(std::unique_ptr<TVortanBinFileHeader> header);

    std::shared_ptr<Persistent> GetItems(std::string_view name) const { return items_.GetItemByName(name); }
    void SetItems(std::string_view name, std::shared_ptr<Persistent> item)
    {
        items_.Add(name, std::move(item));
    }
    const TPersistentList& ItemList() const { return items_; }
    void Clear() { items_.Clear(); }

    void SaveToFile(const std::string& fileName);
    void SaveToStream(std::ostream& stream);
    // With onlyHeader the items block is not read. A wrong magic raises EVortanBinFileException
    // "Format de flux incorrect"; a truncated or hostile block raises it with its reason, the
    // header and items read so far staying.
    void LoadFromFile(const std::string& fileName, bool onlyHeader = false);
    void LoadFromStream(std::istream& stream, bool onlyHeader = false);
    // Loads only the header and hands it over; the container no longer holds it.
    std::unique_ptr<TVortanBinFileHeader> GetHeaderFromFile(const std::string& fileName);

protected:
    virtual const ClassDescriptor& HeaderClass() const { return TVortanBinFileHeader::StaticClass(); }
    // 13 ASCII characters.
    virtual std::string_view Magic() const { return "VORTANBINFILE"; }

private:
    std::unique_ptr<TVortanBinFileHeader> header_;
    TPersistentList items_;
};

} // namespace ardela::foundation
