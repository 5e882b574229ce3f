/*
 * Makes and opens signed packages, zip archives that hold one file and an "Information.ini"
 * carrying its signature. Signing takes the certificate from the key store, signs the file, writes
 * the description beside it and zips both; a folder is first zipped, then that archive is signed
 * in the same way. Extraction goes the other way: it checks the entry names, reads the signature,
 * unpacks into a scratch file and gives that file its final name only once TOpenSSL has accepted
 * the signature.
 */
#include "foundation/crypto/signed_package.h"

#include "foundation/crypto/open_ssl.h"
#include "foundation/crypto/open_ssl_exception.h"
#include "foundation/crypto/open_ssl_files.h"
#include "foundation/crypto/open_ssl_settings.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/files/zip_archive.h"
#include "foundation/platform/build_version.h"
#include "foundation/serialisation/bloque_file.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace ardela::foundation {

namespace {

constexpr int kDeflateLevel = 6;
// "Information.ini" is a few hundred bytes: a larger one is no description of ours.
constexpr std::size_t kMaxInformationBytes = 64 * 1024;
constexpr const char* kSignatureSection = "Signature";
constexpr const char* kSignatureKey = "Data";

// The value of the signature key of "Information.ini", read by the format's own rules.
std::string SignatureData(const std::string& bytes)
{
    std::istringstream in(bytes);
    TBloqueFile information;
    information.LoadFromStream(in);
    return information.ReadString(kSignatureSection, kSignatureKey, "");
}

// Now in the French short date and long time form, "dd/mm/yyyy hh:nn:ss".
std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> text{};
    // Numbers only: the result does not depend on the locale.
    std::strftime(text.data(), text.size(), "%d/%m/%Y %H:%M:%S", &local);
    return text.data();
}

std::string ComputerName()
{
    std::array<char, 256> name{};
    // One byte of the zero-filled array is held back, so a name that fills the rest still ends
    // with a NUL. A failure leaves the server name blank without stopping the signing.
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

// "Information.ini" as the format's readers expect it: the sectioned text in the ANSI code page.
std::string InformationBytes(const std::string& signature)
{
    const TOpenSSLSettings& settings = OpenSSLSettings();
    TBloqueFile information;
    // SignatureData reads back just the signature line, hence the constants shared for its section
    // and key; the other lines inform whoever opens the file.
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } lines[] = {
        {"Editeur", "Nom", settings.EditeurNom},
        {"Editeur", "Adresse", settings.EditeurAdresse},
        {"Logiciel", "Nom", build::kProductName},
        {"Logiciel", "Version", build::kFileVersion},
        {"Serveur", "Nom", ComputerName()},
        {kSignatureSection, "Version", "2021-11"},
        {kSignatureSection, "Type", "sha384 encodé en base64"},
        {kSignatureSection, "Certificat", "Certificat X509 - sha256WithRSAEncryption - autosigné"},
        {kSignatureSection, "Dll-nom", "libcrypto-1_1-x64.dll"},
        {kSignatureSection, "Dll-organisme", "OpenSSL Librairy"},
        {kSignatureSection, "Dll-version", "1.1.1.12 (1.1.1u)"},
        {kSignatureSection, kSignatureKey, signature},
        {kSignatureSection, "Information", settings.PageInformationCertificat},
        {kSignatureSection, "Date", Now()},
    };
    for (const auto& line : lines) {
        information.WriteString(line.section, line.key, line.value);
    }
    std::ostringstream bytes;
    information.SaveToStream(bytes);
    return bytes.str();
}

// The folder without its trailing separator.
std::filesystem::path WithoutTrailingSeparator(const std::filesystem::path& folder)
{
    // "/d/pkg/" has no file name, so its parent path "/d/pkg" is returned. Left as it was,
    // Ardela_SignDir would take "/d/pkg" for the parent and put the archive inside the folder
    // being zipped.
    return folder.has_filename() ? folder : folder.parent_path();
}

void ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive)
{
    TZipWriter zip(archive);
    bool empty = true;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // The iterator goes down into subfolders by itself; they get no entry of their own, so an
        // empty one leaves no trace in the archive.
        if (!entry.is_regular_file()) {
            continue;
        }
        // Entries are named from the folder, with forward slashes: "/d/pkg/sub/a.txt" is stored as
        // "sub/a.txt".
        zip.AddFile(entry.path(), entry.path().lexically_relative(folder).generic_string(), kDeflateLevel);
        empty = false;
    }
    if (empty) {
        throw EOpenSSLException("Le dossier \"" + folder.string() + "\" ne contient aucun fichier à signer",
                                EOpenSSLException::Code::Package);
    }
    zip.Close();
}

// A plain file name: the package must not place its file anywhere but in the chosen folder.
bool IsPlainFileName(const std::string& name)
{
    // Both kinds of slash are refused whatever the platform: "a.zip" passes, "../a.zip" and
    // "sub\a.zip" do not.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// The name of the one signed file beside "Information.ini"; anything else is no package of ours.
std::string SignedEntryName(const TZipReader& reader, const std::filesystem::path& package)
{
    const std::vector<std::string> names = reader.EntryNames();
    const auto information = std::count(names.begin(), names.end(), TSignedPackage::kInformationFile);
    // With two entries, exactly one of them the description, the other must be the signed file.
    // Two entries both named as the description give a count of 2 and are refused.
    if (names.size() != 2 || information != 1) {
        throw EOpenSSLException("Le fichier \"" + package.string() + "\" n'est pas un paquet signé",
                                EOpenSSLException::Code::Package);
    }
    const std::string& signedName = names[0] == TSignedPackage::kInformationFile ? names[1] : names[0];
    if (!IsPlainFileName(signedName)) {
        throw EOpenSSLException("Le paquet \"" + package.string() +
                                    "\" contient un nom de fichier interdit : " + signedName,
                                EOpenSSLException::Code::Package);
    }
    return signedName;
}

// A file of the folder that disappears unless it is kept.
class ScratchFile {
public:
    explicit ScratchFile(const std::filesystem::path& folder)
    {
        std::string pattern = (folder / ".ardela_verification_XXXXXX").string();
        // mkstemp replaces the X characters in place and creates the file itself, so the name
        // cannot collide with an existing file. The descriptor is closed at once because the
        // extraction works by path.
        const int descriptor = mkstemp(pattern.data());
        if (descriptor < 0) {
            throw EOpenSSLException("Impossible de créer un fichier dans \"" + folder.string() + "\"",
                                    EOpenSSLException::Code::File);
        }
        close(descriptor);
        path_ = pattern;
    }
    ~ScratchFile()
    {
        if (!path_.empty()) {
            // The overload with an error code does not throw on a failed removal, which matters in
            // a destructor that may run while another exception is passing.
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void KeepAs(const std::filesystem::path& file)
    {
        // The caller's target is in the scratch file's own folder, so the rename stays on one file
        // system and replaces a file of that name in one step. If it throws, path_ is still set
        // and the destructor removes the scratch file.
        std::filesystem::rename(path_, file);
        path_.clear();
    }

private:
    // Empty once the file has been kept, which tells the destructor to leave it alone.
    std::filesystem::path path_;
};

} // namespace

void TSignedPackage::Ardela_SignFic(const std::filesystem::path& aFichierToSign,
                                    const std::filesystem::path& aNomFichierSortie, ICertificatStore& Keys)
{
    const std::string signedName = aFichierToSign.filename().string();
    // The description is written in the same folder under this name: it would overwrite the file
    // to sign.
    if (signedName == kInformationFile) {
        throw EOpenSSLException("Le fichier \"" + aFichierToSign.string() +
                                    "\" ne peut pas être signé sous ce nom",
                                EOpenSSLException::Code::Package);
    }
    std::string certificate;
    std::string password;
    // Placed before the key store fills the password: the wipe holds a reference, so it covers the
    // final content even if a later step throws.
    ScopedWipe wipePassword(password);
    Keys.GetCertificat(OpenSSLSettings().ReferenceCertificatSignature, certificate, password);
    const std::string signature = TOpenSSL::GetFileSignature(aFichierToSign, certificate, password);

    // Replaces a file of that name beside the signed file, and stays there after the package is
    // closed.
    const std::filesystem::path information = aFichierToSign.parent_path() / kInformationFile;
    WriteFileBytes(information, InformationBytes(signature));
    TZipWriter zip(aNomFichierSortie);
    zip.AddFile(aFichierToSign, signedName, kDeflateLevel);
    zip.AddFile(information, kInformationFile, kDeflateLevel);
    zip.Close();
}

void TSignedPackage::Ardela_SignDir(const std::filesystem::path& aDirPathToSign,
                                    const std::filesystem::path& aNomFichierSortie, ICertificatStore& Keys)
{
    const std::filesystem::path folder = WithoutTrailingSeparator(aDirPathToSign);
    // Beside the folder, not in it, so that the archive is not picked up while the folder is being
    // walked. It becomes the signed file of the package.
    const std::filesystem::path archive = folder.parent_path() / kFolderArchive;
    ZipFolder(folder, archive);
    Ardela_SignFic(archive, aNomFichierSortie, Keys);
}

std::filesystem::path TSignedPackage::ExtractSignedFile(const std::filesystem::path& Package,
                                                        const std::string& Certificat,
                                                        const std::filesystem::path& Folder)
{
    const TZipReader reader(Package);
    const std::string signedName = SignedEntryName(reader, Package);
    const std::string signature = SignatureData(reader.Read(kInformationFile, kMaxInformationBytes));

    ScratchFile extracted(Folder);
    // The signature covers the unpacked content, so the entry has to be extracted before it can be
    // checked. Until then it exists only under the scratch name, and an exception removes it.
    reader.ExtractTo(signedName, extracted.path());
    // An empty signature is caught first so that it is reported as BadSignature;
    // CheckFileSignature would raise SignatureText for it.
    if (signature.empty() || !TOpenSSL::CheckFileSignature(extracted.path(), Certificat, signature)) {
        throw EOpenSSLException("Le fichier \"" + Package.string() + "\" n'est pas signé par l'éditeur",
                                EOpenSSLException::Code::BadSignature);
    }
    // SignedEntryName has refused separators and "..", so the file lands directly in Folder.
    const std::filesystem::path file = Folder / signedName;
    extracted.KeepAs(file);
    return file;
}

} // namespace ardela::foundation
