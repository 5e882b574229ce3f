/*
 * Narrows the headers TVortanBinFile hands out to TArDeLaBinFileHeader, with nullptr for another
 * class, and registers DataType as a persistent field.
 */
#include "ardela_bin_file.h"

#include "foundation/messages/checked_cast.h"

namespace ardela::foundation {

ARDELA_DEFINE_PERSISTENT(TArDeLaBinFileHeader)
{
    c.Add("DataType", &TArDeLaBinFileHeader::DataType);
}

TArDeLaBinFileHeader* TArDeLaBinFile::Header()
{
    return dynamic_cast<TArDeLaBinFileHeader*>(&TVortanBinFile::Header());
}

std::unique_ptr<TArDeLaBinFileHeader> TArDeLaBinFile::GetHeaderFromFile(const std::string& fileName)
{
    std::unique_ptr<TVortanBinFileHeader> header = TVortanBinFile::GetHeaderFromFile(fileName);
    // Tested before the owning cast, so a foreign header is freed here and yields nullptr.
    if (dynamic_cast<TArDeLaBinFileHeader*>(header.get()) == nullptr) {
        return nullptr;
    }
    return CheckedOwnerCast<TArDeLaBinFileHeader>(std::move(header));
}

} // namespace ardela::foundation
