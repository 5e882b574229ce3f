#pragma once

#include <filesystem>
#include <string>

namespace ardela::foundation {

// Where the package-signing certificate comes from: the key store answers the certificate text
// (certificate followed by its enciphered private key) and its password for a reference.
class ICertificatStore {
public:
    virtual ~ICertificatStore() = default;
    virtual void GetCertificat(const std::string& Reference, std::string& Certificat,
                               std::string& PassWord) = 0;
};

// Signed packages: a zip holding one signed file and "Information.ini", which describes the
// publisher, the program and the signature of the file.
class TSignedPackage {
public:
    static constexpr const char* kInformationFile = "Information.ini";
    static constexpr const char* kFolderArchive = "archive.zip";

    // Signs the file with the certificate kept in Keys under the settings' reference, writes
    // "Information.ini" beside the file and the package aNomFichierSortie.
    static void Ardela_SignFic(const std::filesystem::path& aFichierToSign,
                               const std::filesystem::path& aNomFichierSortie, ICertificatStore& Keys);
    // Zips every file of the folder into "archive.zip" in its parent folder, then signs that zip.
    static void Ardela_SignDir(const std::filesystem::path& aDirPathToSign,
                               const std::filesystem::path& aNomFichierSortie, ICertificatStore& Keys);

    // Extracts the signed file of the package into Folder and answers its path, only when its
    // signature checks against Certificat (the pinned publisher certificate). Otherwise raises and
    // leaves Folder as it was.
    static std::filesystem::path ExtractSignedFile(const std::filesystem::path& Package,
                                                   const std::string& Certificat,
                                                   const std::filesystem::path& Folder);
};

} // namespace ardela::foundation
