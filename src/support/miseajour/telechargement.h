#pragma once

// The download of the maker's program files (a new version, the remote-assistance tool): over
// HTTPS only, with certificate and host-name checks, resumed where a transfer broke off, and
// checked against a detached signature of the publisher before the file takes its name. A file
// that did not check never stands under the name that is started.

#include "foundation/errors/error.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace ardela::support {

class ETelechargement : public foundation::Error {
public:
    using Error::Error;
};

// The settings of the downloads; the defaults serve the program, tests shorten the waits.
struct TReglagesTelechargement {
    // The update server's root (https, ending with "/"); its download folder is this + "downloads/".
    std::string AdresseServeur;
    // The public page from which the program can be installed again; empty: not offered.
    std::string AdressePageTelechargement;
    // The publisher's public key (PEM); empty: the key built into the program.
    std::string ClePublique;
    // Certificates to trust besides none; empty: the system's store.
    std::string CAFile;
    std::chrono::milliseconds DelaiConnexion{20000};
    // A transfer that brings nothing for this long is abandoned.
    std::chrono::milliseconds DelaiSilence{30000};
    // The largest file taken.
    std::int64_t TailleMax = std::int64_t{1} << 30;
};

const TReglagesTelechargement& ReglagesTelechargement();
// Process-wide. Raises ETelechargement for a server address that is not https://…/.
void SetReglagesTelechargement(TReglagesTelechargement reglages);

// The key the program was built with; the maker's release tool signs with its private half.
const std::string& ClePubliqueEditeur();
// The download folder of the update server ("" when no server is set).
std::string AdresseTelechargements();

// Codes of a download: 0 when the file was fetched and its signature checked; otherwise one of
// the codes below, an HTTP status (300 to 599) for a refused answer, or 1000 plus the transfer
// library's code (time-outs, refused certificates, broken or truncated transfers).
constexpr int kTelechargementReussi = 0;
constexpr int kSignatureRefusee = 96;     // the file or its signature is not the publisher's
constexpr int kErreurTelechargement = 97; // an unexpected error, whose message was shown

struct TResultatTelechargement {
    int Code = kErreurTelechargement;
    // The checked file, Folder + FileName; empty unless Code is 0.
    std::filesystem::path Fichier;
};

// The name of a file's detached signature, beside it on the server and on disk.
std::filesystem::path CheminSignature(const std::filesystem::path& fichier);

// Fetches BaseURL + FileName and its signature BaseURL + FileName + ".sig" into Folder. The file
// is received into FileName + ".part" (a transfer that broke off is resumed from it) and takes
// its name, executable, only once its signature checks against the publisher's key; a part that
// fails the check is deleted and fetched again whole, once. FileName is a plain file name. An
// unexpected error is shown ("Le téléchargement à échoué : …") and answered kErreurTelechargement.
TResultatTelechargement TelechargeFichier(const std::string& BaseURL, const std::string& FileName,
                                          const std::filesystem::path& Folder);

// Whether the file and the signature beside it are the publisher's; false when either is missing
// or does not check.
bool SignatureEditeurValide(const std::filesystem::path& fichier);

} // namespace ardela::support
