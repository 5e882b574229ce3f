#include "ardela_bin_file.h"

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
    if (auto* exchangeHeader = dynamic_cast<TArDeLaBinFileHeader*>(header.get())) {
        header.release();
        return std::unique_ptr<TArDeLaBinFileHeader>(exchangeHeader);
    }
    return nullptr;
}

} // namespace ardela::foundation
