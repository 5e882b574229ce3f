#pragma once

#include "foundation/core/enum_info.h"
#include "foundation/serialisation/vortan_bin_file.h"

namespace ardela::foundation {

// What an exchange file carries.
enum class TArDeLaBinFileDataType { abfMultiligne };
constexpr TArDeLaBinFileDataType LastMember(TArDeLaBinFileDataType)
{
    return TArDeLaBinFileDataType::abfMultiligne;
}
ARDELA_ENUM_INFO(TArDeLaBinFileDataType, "abfMultiligne")
using TArDeLaBinFileDataTypeSet = EnumSet<TArDeLaBinFileDataType>;

class TArDeLaBinFileHeader : public TVortanBinFileHeader {
    ARDELA_PERSISTENT(TArDeLaBinFileHeader, TVortanBinFileHeader)

    TArDeLaBinFileDataType DataType = TArDeLaBinFileDataType::abfMultiligne;
};

// The program's exchange file (".ardelabf"): the container with the magic "ARDELABINFILE".
class TArDeLaBinFile : public TVortanBinFile {
public:
    // The header when it is an exchange-file header, else nullptr.
    TArDeLaBinFileHeader* Header();
    // As the container's, but a header of another class gives nullptr.
    std::unique_ptr<TArDeLaBinFileHeader> GetHeaderFromFile(const std::string& fileName);

protected:
    const ClassDescriptor& HeaderClass() const override { return TArDeLaBinFileHeader::StaticClass(); }
    std::string_view Magic() const override { return "ARDELABINFILE"; }
};

} // namespace ardela::foundation
