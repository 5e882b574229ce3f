// Hostile signed packages: the only failure allowed is EOpenSSLException (or EZipException for a
// damaged zip), nothing is left in the target folder unless the signature checks, and what is
// extracted stays in that folder. The first byte chooses a hostile package or a file that is
// signed, packaged and extracted again to the same bytes.
#include "foundation/crypto/open_ssl_exception.h"
#include "foundation/crypto/signed_package.h"
#include "foundation/files/zip_archive.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_certificates.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using ardela::testing::SignerCertificate;
using ardela::testing::TempFolder;

class SignerStore : public ardela::foundation::ICertificatStore {
public:
    void GetCertificat(const std::string&, std::string& Certificat, std::string& PassWord) override
    {
        Certificat = SignerCertificate().Set.Certificat;
        PassWord = SignerCertificate().PassWord;
    }
};

const TempFolder& Folder()
{
    static const TempFolder folder;
    return folder;
}

void Write(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string Read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::foundation;
    if (size == 0) {
        return 0;
    }
    const bool sign = (data[0] & 1) != 0;
    const std::filesystem::path work = Folder().path() / "work";
    const std::filesystem::path target = Folder().path() / "target";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(target);
    const std::filesystem::path package = work / "paquet.zip";
    bool kept = sign;
    if (sign) {
        const std::filesystem::path file = work / "donnees.bin";
        Write(file, data + 1, size - 1);
        SignerStore keys;
        TSignedPackage::Ardela_SignFic(file, package, keys);
        const auto extracted =
            TSignedPackage::ExtractSignedFile(package, SignerCertificate().Set.Certificat, target);
        if (extracted != target / "donnees.bin" || Read(extracted) != Read(file)) {
            __builtin_trap();
        }
    } else {
        Write(package, data + 1, size - 1);
        try {
            const auto extracted =
                TSignedPackage::ExtractSignedFile(package, SignerCertificate().Set.Certificat, target);
            if (extracted.parent_path() != target) {
                __builtin_trap();
            }
            kept = true;
        } catch (const EOpenSSLException&) {
        } catch (const EZipException&) {
        }
    }
    // Only the extracted file may be left in the target.
    std::size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(target)) {
        ++left;
        std::filesystem::remove(entry.path());
    }
    if (left != (kept ? 1U : 0U)) {
        __builtin_trap();
    }
    std::filesystem::remove_all(work);
    return 0;
}
