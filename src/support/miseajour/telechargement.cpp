/*
 * Downloads a file over HTTPS with libcurl and gives it its final name only once its detached
 * signature checks against the publisher's key. TelechargeFichier fetches the signature into
 * memory, has TelechargePartiel fetch or resume the file under a ".part" name, checks it and
 * renames it. Failed transfers come back as codes, while exceptions raised on the way end as an
 * error dialog and kErreurTelechargement. The settings sit in one shared object behind a mutex. A
 * transfer blocks its thread, so Progression keeps the windows drawn.
 */
#include "support/miseajour/telechargement.h"

#include "data/stores/http_transport.h"
#include "foundation/crypto/open_ssl.h"
#include "foundation/files/file_util.h"
#include "foundation/messages/interaction.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace ardela::support {

namespace fs = std::filesystem;

namespace {

// Used by SignatureValide when the settings give no key of their own. Files signed with another
// private key are refused, so a change here must go with the signing side.
constexpr const char* kClePubliqueEditeur =
    "-----BEGIN PUBLIC KEY-----\n"
    "MIIBojANBgkqhkiG9w0BAQEFAAOCAY8AMIIBigKCAYEAvfCY6lFi8deXabtj8gL/\n"
    "2QJDsXrUXE9HLk+59AD6j70eWfCfE4xTxot+UTdo0rrxjPFUj0nneprC+OqKyCWE\n"
    "GRS5u3aYyHGxQJh5S5ykMXPzMQ3u4qfTXXv+hbTpgz1Hypb2+NVOykygKPJa4aHQ\n"
    "6i1YSpMWN3L7D/1nMz8FJuDMx1lIK6x6CmYxnbPLw8i8FTFrN281+J7jRGGjz0Wq\n"
    "jd349qcrCXk8xjmcFNU3zVDOOEFJDap5ES1lOSkSwMSW1VbR5W01KR6nh/z7y+mM\n"
    "4R1SFe4nenEvO2GtlXM3tu96riUXUvyG52vDnYeep8sJxcOqAtm4fNGJooXowkAv\n"
    "HKEGqQwzVikyVQsnDPi8CLLQ3ho7AO16VynsMD0HG5uUCYahKngviPYD/f7EaSZj\n"
    "p1iWt7ycO3lQvYzAILMkKY2Bqz8sHzBB41otUrDZZFgPxJ1kPwbTVAlw9JZQA1c1\n"
    "/qBzEx1gJmRmAmdfntO6nKvLi/UrTqJPAc81V6Oj8G5DAgMBAAE=\n"
    "-----END PUBLIC KEY-----\n";

// A detached signature is one line of text; anything longer is no signature.
constexpr std::int64_t kTailleSignatureMax = 4096;
// Keeps libcurl's codes apart from HTTP statuses in one int: 404 is the server's answer, 1028 is
// libcurl's code 28, a timeout.
constexpr int kBaseCodeTransfert = 1000;

struct Shared {
    std::mutex mutex;
    TReglagesTelechargement reglages;
};

Shared& TheShared()
{
    static Shared shared;
    return shared;
}

void GlobalInit()
{
    // The static runs the initialisation once, even with several threads, and keeps its result:
    // after a failure each later call raises as well.
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK) {
        throw ETelechargement(std::string("Initialisation de libcurl impossible : ") +
                              curl_easy_strerror(init));
    }
}

// A name that stays inside the folder it is written to and inside the server's folder.
void VerifieNomFichier(const std::string& nom)
{
    // Both kinds of slash are refused, as are the two names that mean a folder. A zero byte would
    // cut the name short when the path reaches fopen.
    if (nom.empty() || nom == "." || nom == ".." || nom.find_first_of("/\\") != std::string::npos ||
        nom.find('\0') != std::string::npos) {
        throw ETelechargement("Nom de fichier à télécharger invalide : \"" + nom + "\"");
    }
}

// Owns one curl handle, so that it is freed on every way out of Transfert. Copying is forbidden
// because two owners would free the same handle twice.
struct Easy {
    CURL* curl = nullptr;
    Easy() : curl(curl_easy_init())
    {
        if (curl == nullptr) {
            throw ETelechargement("Client HTTP impossible à créer");
        }
    }
    ~Easy() { curl_easy_cleanup(curl); }
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
};

// Where a transfer's bytes go: to the text when one is set, otherwise to the file. For a resumed
// part, received starts at the bytes already on disk, so max bounds the whole file and not only
// the new piece.
struct Cible {
    std::FILE* file = nullptr;
    std::string* text = nullptr;
    std::int64_t max = 0;
    std::int64_t received = 0;
};

std::size_t Ecrit(char* data, std::size_t size, std::size_t count, void* out)
{
    auto& cible = *static_cast<Cible*>(out);
    const std::size_t bytes = size * count;
    // Compared with the room left, so the sum cannot overflow. With max 4096 and 4000 received, a
    // block of 96 bytes passes and one of 97 ends the transfer.
    if (static_cast<std::int64_t>(bytes) > cible.max - cible.received) {
        return 0; // curl ends the transfer with a write error
    }
    cible.received += static_cast<std::int64_t>(bytes);
    if (cible.text != nullptr) {
        cible.text->append(data, bytes);
        return bytes;
    }
    // A short write, on a full disk for instance, returns fewer bytes than curl handed over, which
    // curl also takes as a write error.
    return std::fwrite(data, 1, bytes, cible.file);
}

// The transfer runs on the main thread: the windows are drawn again while it lasts.
int Progression(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& dernier = *static_cast<std::chrono::steady_clock::time_point*>(data);
    const auto maintenant = std::chrono::steady_clock::now();
    if (maintenant - dernier >= std::chrono::milliseconds(100)) {
        dernier = maintenant;
        foundation::Interaction().ProcessPendingEvents();
    }
    // Zero lets the transfer go on; another value could make libcurl abort it.
    return 0;
}

// One GET of the address into the target, from `debut` bytes on (0: whole). Answers 0, the HTTP
// status of a refused answer, or 1000 plus the transfer library's code.
int Transfert(const TReglagesTelechargement& reglages, const std::string& url, Cible& cible,
              std::int64_t debut)
{
    GlobalInit();
    Easy easy;
    CURL* curl = easy.curl;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts, which would act on the whole process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // HTTPS only, redirections included: a program file never travels in the clear
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // With no file named, libcurl keeps its default certificate authorities.
    if (!reglages.CAFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, reglages.CAFile.c_str());
    }
    // Without this the body of a 404 page would be written to the target as if it were the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(reglages.DelaiConnexion.count()));
    // a stalled server: less than one byte a second for the whole quiet delay
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The option takes whole seconds and 0 would switch the check off, so a delay of 500 ms
    // becomes 1 second; 30000 ms gives 30.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(reglages.DelaiSilence.count() / 1000)));
    // Refuses an answer whose announced length is too large. Ecrit still counts the bytes, since a
    // server need not announce a length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cible.max));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Ecrit);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &cible);
    // libcurl leaves the progress callback off unless this option is cleared.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progression);
    std::chrono::steady_clock::time_point dernier{};
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &dernier);
    if (debut > 0) {
        curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(debut));
    }
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return static_cast<int>(status);
    }
    return code == CURLE_OK ? 0 : kBaseCodeTransfert + static_cast<int>(code);
}

// A missing or unreadable file counts as 0 bytes, which makes a download start from the beginning.
std::int64_t Taille(const fs::path& fichier)
{
    std::error_code erreur;
    const auto taille = fs::file_size(fichier, erreur);
    return erreur ? 0 : static_cast<std::int64_t>(taille);
}

bool Reprise(int code)
{
    // the server cannot resume this part: a part of an older file, or one already whole
    return code == 416 || code == kBaseCodeTransfert + CURLE_RANGE_ERROR;
}

// Fetches the address into the part file, resuming it when it holds bytes already.
int TelechargePartiel(const TReglagesTelechargement& reglages, const std::string& url,
                      const fs::path& partiel)
{
    for (int essai = 0; essai < 2; ++essai) {
        // Measured before opening, because this size is both the offset asked of the server and
        // the count the size limit starts from. The append mode then puts the new bytes right
        // after the old ones.
        const std::int64_t debut = Taille(partiel);
        std::FILE* file = std::fopen(partiel.c_str(), "ab");
        if (file == nullptr) {
            throw ETelechargement("Impossible d'écrire le fichier \"" + partiel.string() + "\"");
        }
        Cible cible{file, nullptr, reglages.TailleMax, debut};
        const int code = Transfert(reglages, url, cible, debut);
        // Buffered bytes may reach the disk only at the close, so a failed close spoils an
        // otherwise good transfer. When the transfer has failed already, its own code is kept.
        if (std::fclose(file) != 0 && code == 0) {
            throw ETelechargement("Impossible d'écrire le fichier \"" + partiel.string() + "\"");
        }
        // A fetch from byte 0 is final whatever its code. Only a refused resume goes on to drop
        // the part, so the second turn starts from 0 and returns here.
        if (debut == 0 || !Reprise(code)) {
            return code;
        }
        fs::remove(partiel);
    }
    return kBaseCodeTransfert + CURLE_RANGE_ERROR;
}

bool SignatureValide(const fs::path& fichier, const std::string& signature)
{
    std::string texte = signature;
    // A signature file often ends with a line break, which is not part of the signature.
    while (!texte.empty() && (texte.back() == '\n' || texte.back() == '\r' || texte.back() == ' ')) {
        texte.pop_back();
    }
    const auto& cle = ReglagesTelechargement().ClePublique;
    try {
        return foundation::TOpenSSL::CheckFileSignatureCle(fichier, cle.empty() ? ClePubliqueEditeur() : cle,
                                                           texte);
    } catch (const std::exception&) {
        // a text that is no signature at all is refused as a wrong one
        return false;
    }
}

std::string LitFichier(const fs::path& fichier)
{
    std::ifstream in(fichier, std::ios::binary);
    std::ostringstream texte;
    texte << in.rdbuf();
    return texte.str();
}

void AfficheErreur(const std::string& message)
{
    foundation::Interaction().MessageDialog(
        {"Le téléchargement à échoué : \rContactez l'assistance (Erreur = " + message + ")",
         foundation::DialogType::Error, foundation::kButtonsOk});
}

} // namespace

const TReglagesTelechargement& ReglagesTelechargement()
{
    auto& shared = TheShared();
    const std::lock_guard lock(shared.mutex);
    return shared.reglages;
}

void SetReglagesTelechargement(TReglagesTelechargement reglages)
{
    if (!reglages.AdresseServeur.empty() &&
        (!reglages.AdresseServeur.starts_with("https://") || !reglages.AdresseServeur.ends_with('/'))) {
        throw ETelechargement("Adresse du serveur des mises à jour invalide (https://…/ attendu) : " +
                              reglages.AdresseServeur);
    }
    auto& shared = TheShared();
    const std::lock_guard lock(shared.mutex);
    shared.reglages = std::move(reglages);
}

const std::string& ClePubliqueEditeur()
{
    static const std::string cle = kClePubliqueEditeur;
    return cle;
}

std::string AdresseTelechargements()
{
    const auto& serveur = ReglagesTelechargement().AdresseServeur;
    return serveur.empty() ? std::string() : serveur + "downloads/";
}

fs::path CheminSignature(const fs::path& fichier)
{
    return fs::path(fichier.string() + ".sig");
}

bool SignatureEditeurValide(const fs::path& fichier)
{
    const fs::path signature = CheminSignature(fichier);
    std::error_code erreur;
    // The error code turns a missing file into a plain refusal instead of an exception, and the
    // size is checked before the signature is read into memory.
    if (!fs::is_regular_file(fichier, erreur) || !fs::is_regular_file(signature, erreur) ||
        Taille(signature) > kTailleSignatureMax) {
        return false;
    }
    return SignatureValide(fichier, LitFichier(signature));
}

// Fichier is filled only when every step succeeded; on any other way out it is empty and Code
// tells why. A code from a transfer or a refused signature is returned without a dialog, which is
// left to exceptions.
TResultatTelechargement TelechargeFichier(const std::string& BaseURL, const std::string& FileName,
                                          const fs::path& Folder)
{
    TResultatTelechargement resultat;
    try {
        VerifieNomFichier(FileName);
        const TReglagesTelechargement reglages = ReglagesTelechargement();
        const std::string url = BaseURL + data::THttpTransport::UrlEncode(FileName);
        const fs::path cible = Folder / FileName;
        const fs::path partiel = fs::path(cible.string() + ".part");

        std::string signature;
        Cible texte{nullptr, &signature, kTailleSignatureMax, 0};
        // The signature comes first: if it cannot be had, nothing of the larger file is fetched.
        resultat.Code = Transfert(reglages, url + ".sig", texte, 0);
        if (resultat.Code != 0) {
            return resultat;
        }
        for (int essai = 0; essai < 2; ++essai) {
            // Noted before the fetch, which fills the part. A refused file that was resumed may
            // have mixed bytes of two versions, so it is removed and fetched whole once more; one
            // fetched whole and still refused ends with kSignatureRefusee.
            const bool reprise = Taille(partiel) > 0;
            resultat.Code = TelechargePartiel(reglages, url, partiel);
            if (resultat.Code != 0) {
                // a broken transfer keeps its part to be resumed; it never counts as the file
                return resultat;
            }
            if (SignatureValide(partiel, signature)) {
                break;
            }
            fs::remove(partiel);
            resultat.Code = kSignatureRefusee;
            if (!reprise) {
                return resultat;
            }
        }
        if (resultat.Code != 0) {
            return resultat;
        }
        // Set while the file still has its temporary name, so it is executable as soon as the
        // final name appears.
        fs::permissions(partiel, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        // Written before the rename, so a new file never takes the final name without its
        // signature beside it.
        foundation::EcritFichierSur(CheminSignature(cible).string(), signature);
        fs::rename(partiel, cible);
        resultat.Fichier = cible;
    } catch (const std::exception& e) {
        AfficheErreur(e.what());
        resultat.Code = kErreurTelechargement;
        resultat.Fichier.clear();
    }
    return resultat;
}

} // namespace ardela::support
