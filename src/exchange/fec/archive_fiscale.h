#pragma once

// The fiscal archive of the open base's fiscal year: one zip with the PDF of every report the
// reference base marks for it, the SQL dump of the whole base, and the FEC with its data test.
// The dump holds the members' personal data: its entries are enciphered (AES-256) under a
// password the user gives, while the reports and the FEC stay readable for the tax auditor.
#include "foundation/errors/error.h"
#include "foundation/work/progress.h"

#include <string>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::exchange {

class EArchiveFiscale : public foundation::Error {
public:
    using Error::Error;
};

class TArchiveFiscale {
public:
    // The shortest password of the dump.
    static constexpr std::size_t kMotDePasseMin = 8;

    explicit TArchiveFiscale(session::IBaseComptable& ABase) : FBase(ABase) {}

    void SetOnProgress(foundation::TProgressEvent handler) { FOnProgress = std::move(handler); }
    // The zip built by the last successful build.
    const std::string& ArchiveFilePath() const { return FArchiveFilePath; }
    // Why the last build failed.
    const std::string& Erreur() const { return FErreur; }

    // Builds the zip into ZipDirectory, where it stays. False when any part failed; the failure
    // is then written to the audit trail and no zip is left.
    bool BuildArchiveUnsigned(const std::string& ZipDirectory, const std::string& MotDePasse);
    // Builds the zip in a temporary folder and hands it to the server's signing service, which
    // keeps it for the organisation and mails a confirmation; the folder goes afterwards. False
    // when the build or the signing failed.
    bool BuildArchiveSigned(const std::string& aEmailDestinataire, const std::string& MotDePasse);

    // The PDFs of the marked reports into ExportDir.
    void GenereEtats(const std::string& ExportDir, foundation::TProgress* Progress);
    void EnregistreEtatFastReport(const std::string& ExportDir, const std::string& NomEtat);

    // "ArchiveFiscale_" + the base's name + "_yyyy-mm-dd.zip".
    std::string NomArchive() const;

private:
    bool Internal_BuildArchive(const std::string& aArchivePath, const std::string& MotDePasse);
    void Audit(const std::string& erreur);

    session::IBaseComptable& FBase;
    std::string FArchiveFilePath;
    std::string FErreur;
    foundation::TProgressEvent FOnProgress;
};

} // namespace ardela::exchange
