/*
 * Stores files, each possibly in several versions, in one archive and extracts them again. An
 * archive is a fixed part, a compressed text header with the catalogue and protection settings,
 * and a data area of compressed, optionally enciphered blocks. SauvegardeArchive loads any archive
 * to extend, settles the key in Protege, gathers new blocks in a temporary file, then rewrites the
 * archive. Extraction passes through Ouvre, which loads the header and checks the password, to
 * ExtraitVersion. These paths share FBFEntete, FListeFichiers, FTailleEntete and FCle, so the
 * header must be loaded before a block can be located.
 */
#include "foundation/serialisation/vortan_sauvegarde.h"

#include "foundation/core/number_text.h"
#include "foundation/core/value.h"
#include "foundation/files/crc32.h"
#include "foundation/files/file_util.h"
#include "foundation/messages/interaction.h"
#include "foundation/messages/vortan_erreur.h"
#include "foundation/platform/build_version.h"
#include "foundation/text/text_case.h"
#include "foundation/text/zlib_codec.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>

namespace ardela::foundation {

namespace {

namespace fs = std::filesystem;

constexpr char kUnit[] = "Util_Sauvegarde";
constexpr char kMagic[] = "VORTAN";
// The one version SauvegardeArchive writes and can extend. Version 1 is still read, with its own
// block layout in ExtraitVersion.
constexpr std::uint8_t kVersionEcrite = 2;
// Six marker bytes, a zero, the version byte and the four-byte length of the compressed header: 6
// + 1 + 1 + 4 = 12. EnteteCompresse writes this layout and LitEntete reads it.
constexpr std::size_t kTailleFixe = 12;
constexpr std::size_t kMorceauLecture = 61440;
constexpr std::size_t kMorceauEcriture = 1024;
constexpr std::size_t kMorceauCopie = 1 << 20;
// A header is a few lines per stored file: far below this, which bounds what a hostile file
// can make us allocate.
constexpr std::size_t kTailleMaxEntete = 64u << 20;
// Sizes are stored on 32 bits but read back as signed numbers, so anything above 2^31 - 1 would
// come back negative and be taken for damage.
constexpr std::int64_t kTailleMax = std::numeric_limits<std::int32_t>::max();
// 100-nanosecond intervals between 1 January 1601 and 1 January 1970.
constexpr std::uint64_t kFileTimeEpoch = 116444736000000000ULL;
// Section and key names are part of the archive format: changing one makes existing archives lose
// the matching entries. Each stored file also has a section of its own, named after it.
constexpr char kSectionFichiers[] = "FICHIERS";
constexpr char kSectionInformation[] = "INFORMATION";
constexpr char kSectionLogiciel[] = "LOGICIEL";
constexpr char kCleP[] = "Password";
constexpr char kDigestPrefixe[] = "pbkdf2-sha256$";
constexpr char kCleChiffrement[] = "Chiffrement";
constexpr char kChiffrementPrefixe[] = "aes-256-gcm$pbkdf2-sha256$";
// The count is written into every new digest and cipher value and read back from there, so
// changing it leaves existing archives readable. It must stay within six digits, the most
// Iterations accepts.
constexpr int kIterations = 100000;

TVortanSauvegardeException Erreur(int code, const std::string& texte)
{
    return TVortanSauvegardeException(texte, code);
}

TVortanSauvegardeException Corrompu(const std::string& nom)
{
    return Erreur(7, "fichier " + nom + " corrompu");
}

// What one opening of an archive may write out: a backup of text compresses some tens of times
// at most, a bomb (kilobytes that inflate to gigabytes) a thousand times.
constexpr std::int64_t kExpansionLibre = 16 << 20;
// Applied on top of kExpansionLibre: an archive of 1 MiB may write out 16 + 200 = 216 MiB in one
// opening. From about 20.4 MiB of archive upwards, the total of 4 GiB is what limits it.
constexpr std::int64_t kRatioExpansionMax = 200;
constexpr std::int64_t kTailleMaxExtraite = std::int64_t{4} << 30;
// ExtraitVersion lets this code through unchanged, while its other failures are reported as a
// damaged file.
constexpr int kCodeRefus = 8;

TVortanSauvegardeException Refuse(const std::string& nom, const std::string& raison)
{
    return Erreur(kCodeRefus, "fichier " + nom + " refusé : " + raison);
}

// No part of the target below the destination may be a symbolic link: an extraction never
// writes where a link points.
void RefuseLiens(const std::string& destination, const std::string& relatif, const std::string& nom)
{
    std::string chemin = destination;
    std::size_t debut = 0;
    // The path grows by one part per round: for "a/b/c.txt" the destination plus "a", then "a/b",
    // then "a/b/c.txt" are examined. At the last part fin equals the size, so debut passes it and
    // the loop ends.
    while (debut <= relatif.size()) {
        const auto fin = std::min(relatif.find('/', debut), relatif.size());
        chemin += (debut == 0 ? "" : "/") + relatif.substr(debut, fin - debut);
        struct stat info {};
        // lstat looks at the link itself, where stat would follow it. A part that does not exist
        // yet makes lstat fail and is accepted.
        if (::lstat(chemin.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            throw Refuse(nom, "la destination contient un lien symbolique (" + chemin + ")");
        }
        debut = fin + 1;
    }
}

int NiveauZlib(int niveau)
{
    // Levels outside 0 to 3 are brought to the nearest end: -1 stores without compression, 7
    // compresses the most.
    switch (std::clamp(niveau, 0, 3)) {
    case 0:
        return Z_NO_COMPRESSION;
    case 1:
        return Z_BEST_SPEED;
    case 2:
        return Z_DEFAULT_COMPRESSION;
    default:
        return Z_BEST_COMPRESSION;
    }
}

// Low byte first, whatever the machine: 300 (0x12C) becomes 2C 01 00 00. LitLE32 is the reverse.
void EcritLE32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::uint32_t LitLE32(const unsigned char* bytes)
{
    // The casts come before the shifts, because a byte of 128 or more shifted by 24 would not fit
    // a signed int.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The last-write time as a 64-bit file time; 0 for a missing source or a folder.
std::uint64_t FileAgeDe(const std::string& chemin)
{
    struct stat info {};
    if (stat(chemin.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || info.st_mtim.tv_sec < 0) {
        return 0;
    }
    // Seconds count ten million units each and nanoseconds are divided by 100: one second and 500
    // ns after the start of 1970 give the epoch + 10000005. Times before 1970 were turned into 0
    // above.
    return kFileTimeEpoch + static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 10000000ULL +
           static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100;
}

std::string Hex(const unsigned char* bytes, std::size_t length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

// The derived bytes, raw.
std::string Pbkdf2Brut(const std::string& password, const std::string& sel, int iterations)
{
    // 32 bytes are one SHA-256 output and also the key length of AES-256, which the constructor of
    // ChiffreBloc insists on.
    std::string cle(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(sel.data()), static_cast<int>(sel.size()),
                          iterations, EVP_sha256(), static_cast<int>(cle.size()),
                          reinterpret_cast<unsigned char*>(cle.data())) != 1) {
        throw Erreur(0, "Impossible de protéger le fichier par son mot de passe");
    }
    return cle;
}

std::string Pbkdf2(const std::string& password, const std::string& sel, int iterations)
{
    const std::string cle = Pbkdf2Brut(password, sel, iterations);
    return Hex(reinterpret_cast<const unsigned char*>(cle.data()), cle.size());
}

std::string SelAleatoire()
{
    std::array<unsigned char, 16> sel{};
    if (RAND_bytes(sel.data(), static_cast<int>(sel.size())) != 1) {
        throw Erreur(0, "Impossible de protéger le fichier par son mot de passe");
    }
    // The 32 hexadecimal characters themselves serve as the salt, not the 16 bytes behind them.
    // Writing and checking both pass this text to PBKDF2, so it must not be decoded on one side
    // only.
    return Hex(sel.data(), sel.size());
}

// A number of iterations as a header writes it; none for anything else, nor for a number that
// would keep a reader busy for seconds.
std::optional<int> Iterations(const std::string& texte)
{
    // At most six digits keeps std::stoi from overflowing and the count below one million. Signs
    // and spaces are refused with everything else that is not a digit.
    if (texte.empty() || texte.size() > 6 ||
        !std::all_of(texte.begin(), texte.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return std::nullopt;
    }
    // A written 0 is read as 1, since the derivation needs at least one iteration.
    return std::max(1, std::stoi(texte));
}

// The key of the blocks from the password and the header's "Chiffrement" value
// ("aes-256-gcm$pbkdf2-sha256$<iterations>$<salt>"); a value of another form is a damaged header.
std::string CleBlocs(const std::string& password, const std::string& chiffrement)
{
    const std::string prefixe = kChiffrementPrefixe;
    const auto dollar = chiffrement.find('$', prefixe.size());
    // In "aes-256-gcm$pbkdf2-sha256$100000$ab12" the first dollar after the prefix ends the count,
    // giving 100000 iterations and the salt "ab12". A wrong prefix or a missing dollar yields no
    // count, which is refused below.
    const auto iterations =
        chiffrement.compare(0, prefixe.size(), prefixe) == 0 && dollar != std::string::npos
            ? Iterations(chiffrement.substr(prefixe.size(), dollar - prefixe.size()))
            : std::nullopt;
    const std::string sel = dollar == std::string::npos ? std::string() : chiffrement.substr(dollar + 1);
    if (!iterations || sel.empty() || sel.size() > 128) {
        throw Erreur(6, "Entete erronee");
    }
    return Pbkdf2Brut(password, sel, *iterations);
}

// AES-256-GCM over one block: its own random nonce written first, its tag last, and the block's
// size bytes authenticated with it, so that a wrong password or an altered block never reads.
class ChiffreBloc {
public:
    // With the four size bytes in front, an enciphered block is 4 + 12 + 16 = 32 bytes longer than
    // its compressed data. ExtraitVersion takes these parts off again in the same order.
    static constexpr std::size_t kNonce = 12;
    static constexpr std::size_t kTag = 16;

    ChiffreBloc(const std::string& cle, bool chiffre, const unsigned char* nonce, const std::string& entete)
        : contexte_(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free), chiffre_(chiffre)
    {
        const auto* octetsCle = reinterpret_cast<const unsigned char*>(cle.data());
        int n = 0;
        // The conditions run in this order and stop at the first failure. The last one passes no
        // output buffer, which tells OpenSSL that these bytes are only authenticated; GCM requires
        // them before the first data byte.
        const bool pret =
            contexte_ && cle.size() == 32 &&
            (chiffre
                 ? EVP_EncryptInit_ex(contexte_.get(), EVP_aes_256_gcm(), nullptr, octetsCle, nonce)
                 : EVP_DecryptInit_ex(contexte_.get(), EVP_aes_256_gcm(), nullptr, octetsCle, nonce)) == 1 &&
            EVP_CipherUpdate(contexte_.get(), nullptr, &n,
                             reinterpret_cast<const unsigned char*>(entete.data()),
                             static_cast<int>(entete.size())) == 1;
        if (!pret) {
            throw Erreur(0, "Chiffrement impossible");
        }
    }

    // The bytes in, enciphered or deciphered (as many as came in).
    const std::string& Passe(const char* octets, std::size_t taille)
    {
        // The buffer is reused, so the returned reference is valid only until the next call. GCM
        // keeps the length, so pieces may be of any size, but they must come in stream order.
        sortie_.resize(taille);
        int n = 0;
        if (taille > 0 &&
            EVP_CipherUpdate(contexte_.get(), reinterpret_cast<unsigned char*>(sortie_.data()), &n,
                             reinterpret_cast<const unsigned char*>(octets), static_cast<int>(taille)) != 1) {
            throw Erreur(0, "Chiffrement impossible");
        }
        sortie_.resize(static_cast<std::size_t>(n));
        return sortie_;
    }

    // Ends the encryption: to be called once, after the last Passe, on an object built for
    // enciphering.
    std::array<unsigned char, kTag> Tag()
    {
        std::array<unsigned char, kTag> tag{};
        int n = 0;
        if (EVP_EncryptFinal_ex(contexte_.get(), nullptr, &n) != 1 ||
            EVP_CIPHER_CTX_ctrl(contexte_.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTag), tag.data()) !=
                1) {
            throw Erreur(0, "Chiffrement impossible");
        }
        return tag;
    }

    // To be called after all the data went through Passe. What Passe returned is not proven
    // genuine until this gives true, which is why ExtraitVersion checks it before its target is
    // accepted. An object built for enciphering gives false.
    bool Verifie(std::array<unsigned char, kTag> tag)
    {
        int n = 0;
        return !chiffre_ &&
               EVP_CIPHER_CTX_ctrl(contexte_.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTag),
                                   tag.data()) == 1 &&
               EVP_DecryptFinal_ex(contexte_.get(), nullptr, &n) == 1;
    }

private:
    // Owning the context in a member frees it even when the constructor throws, where the
    // destructor of ChiffreBloc itself would not run.
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> contexte_;
    bool chiffre_;
    std::string sortie_;
};

// Deflates what `lire` gives until it gives nothing, handing the compressed bytes to `ecrire`.
void Comprime(const std::function<std::size_t(char*, std::size_t)>& lire,
              const std::function<void(const char*, std::size_t)>& ecrire, int niveau)
{
    z_stream flux{};
    if (deflateInit(&flux, NiveauZlib(niveau)) != Z_OK) {
        throw Erreur(0, "Compression impossible");
    }
    // Created only after deflateInit succeeded, so deflateEnd runs on an initialised stream, also
    // when lire or ecrire throws.
    std::unique_ptr<z_stream, int (*)(z_stream*)> garde(&flux, deflateEnd);
    std::vector<char> entree(kMorceauLecture);
    std::vector<char> sortie(kMorceauLecture);
    int mode = Z_NO_FLUSH;
    while (mode != Z_FINISH) {
        const std::size_t lu = lire(entree.data(), entree.size());
        // Reading nothing is the end signal: one last round with Z_FINISH and no input flushes
        // what zlib holds back. Empty input therefore still gives a complete compressed stream.
        mode = lu == 0 ? Z_FINISH : Z_NO_FLUSH;
        flux.next_in = reinterpret_cast<Bytef*>(entree.data());
        flux.avail_in = static_cast<uInt>(lu);
        do {
            flux.next_out = reinterpret_cast<Bytef*>(sortie.data());
            flux.avail_out = static_cast<uInt>(sortie.size());
            // The other results need no handling here: Z_BUF_ERROR only means that no progress was
            // possible, as when the previous round filled the output exactly.
            if (deflate(&flux, mode) == Z_STREAM_ERROR) {
                throw Erreur(0, "Compression impossible");
            }
            // May hand over zero bytes, so the receiver must accept an empty piece. A completely
            // filled buffer means that more output may be waiting, hence the loop.
            ecrire(sortie.data(), sortie.size() - flux.avail_out);
        } while (flux.avail_out == 0);
    }
}

std::string ComprimeTexte(const std::string& texte, int niveau)
{
    std::size_t position = 0;
    std::string resultat;
    Comprime(
        [&](char* buffer, std::size_t taille) {
            // Gives 0 once the text is used up, which is how Comprime learns that the input has
            // ended.
            const std::size_t n = std::min(taille, texte.size() - position);
            std::memcpy(buffer, texte.data() + position, n);
            position += n;
            return n;
        },
        [&](const char* buffer, std::size_t taille) { resultat.append(buffer, taille); }, niveau);
    return resultat;
}

// A stored name as a path below the destination: both slashes part folders, and a name that
// would climb out of the destination, or start at the root, is a damaged archive.
std::string CheminRelatif(const std::string& nomStocke)
{
    std::vector<std::string> parties;
    std::string partie;
    // The added slash closes the last part like the others. "a/b" gives "a" and "b", whereas "/a",
    // "a//b", "a/" and the empty name all produce an empty part and are refused, like "../a".
    for (const char c : nomStocke + '/') {
        if (c == '/' || c == '\\') {
            if (partie.empty() || partie == "." || partie == "..") {
                throw Corrompu(nomStocke);
            }
            parties.push_back(partie);
            partie.clear();
        } else {
            partie.push_back(c);
        }
    }
    std::string chemin;
    for (const auto& p : parties) {
        chemin += (chemin.empty() ? "" : "/") + p;
    }
    return chemin;
}

std::string Lisible(const std::string& octets)
{
    std::string texte;
    // Control characters would disturb a message, so they are shown as question marks. The
    // unsigned cast keeps bytes of accented letters, negative as signed char, from being replaced
    // too.
    for (const char c : octets) {
        texte.push_back(static_cast<unsigned char>(c) < 32 ? '?' : c);
    }
    return texte;
}

} // namespace

// ---- the catalogue ----

std::string TVortanVersionFichier::ASString() const
{
    // Four fields of eight hexadecimal digits: start of the block, upper and lower half of the
    // file time, CRC. Leading zeros of the whole are dropped, so zero fields with a CRC of 1F give
    // just "1F".
    const std::string valeur = IntToHex(StartStream, 8) + IntToHex(FileAge >> 32, 8) +
                               IntToHex(FileAge & 0xFFFFFFFFu, 8) + IntToHex(crc, 8);
    const auto premier = valeur.find_first_not_of('0');
    // One digit stays: an empty value would read as no version at all.
    return premier == std::string::npos ? "0" : valeur.substr(premier);
}

TVortanVersionFichier TVortanVersionFichier::FromString(const std::string& text)
{
    if (text.empty() || text.size() > 32 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        throw Erreur(6, "Version de fichier illisible : " + Lisible(text));
    }
    // Putting the dropped zeros back restores the field borders: "1F" becomes 30 zeros and "1F",
    // so champ(3) gives 0x1F and the other fields 0.
    const std::string complet = std::string(32 - text.size(), '0') + text;
    const auto champ = [&](int i) {
        return static_cast<std::uint32_t>(
            std::stoul(complet.substr(static_cast<std::size_t>(i) * 8, 8), nullptr, 16));
    };
    TVortanVersionFichier version;
    version.StartStream = champ(0);
    version.FileAge = (static_cast<std::uint64_t>(champ(1)) << 32) | champ(2);
    version.crc = champ(3);
    return version;
}

const TVortanVersionFichier* TVortanFichiers::Version(int numero) const
{
    // Versions are numbered from 1, so 0 and numbers beyond the count give a null pointer, which
    // callers use to fall back or skip.
    return numero >= 1 && numero <= Count() ? Versions[static_cast<std::size_t>(numero - 1)].get() : nullptr;
}

bool TVortanFichiers::HasEqual(const TVortanVersionFichier& version) const
{
    return std::any_of(Versions.begin(), Versions.end(), [&](const auto& v) { return v->egale(version); });
}

TVortanFichiers* TVortanListeFichiers::Find(const std::string& nom) const
{
    // Letter case is ignored, so "A.txt" and "a.txt" are two versions of one entry rather than two
    // files.
    const auto trouve = std::find_if(FFichiers.begin(), FFichiers.end(),
                                     [&](const auto& fichier) { return SameText(fichier->Nom, nom); });
    return trouve == FFichiers.end() ? nullptr : trouve->get();
}

TVortanFichiers& TVortanListeFichiers::FindOrAdd(const std::string& nom)
{
    if (auto* fichier = Find(nom)) {
        return *fichier;
    }
    // Entries live behind unique_ptr, so the returned reference and the Owner pointers of versions
    // stay valid when the vector grows.
    FFichiers.push_back(std::make_unique<TVortanFichiers>(nom));
    return *FFichiers.back();
}

void TVortanListeFichiers::Clear()
{
    FFichiers.clear();
    TailleFichier = 0;
}

void TVortanListeFichiers::LoadFromBloqueFile(const TBloqueFile& bf, int formatVersion)
{
    // The list is emptied even if the version is then refused, which is why LitEntete fills a
    // local list and moves it over at the end.
    Clear();
    if (formatVersion != 1 && formatVersion != 2) {
        throw Erreur(6, "VortanListeFichiers:LoadFromBloqueFile : Version (" + std::to_string(formatVersion) +
                            ") non géré");
    }
    for (const auto& nom : bf.ReadSectionValues(kSectionFichiers)) {
        if (nom.empty() || Find(nom) != nullptr) {
            continue;
        }
        auto& fichier = FindOrAdd(nom);
        // Versions are numbered by their place in the list, not by their key in the section: if
        // keys 1 and 3 have a value and 2 is empty, they become versions 1 and 2.
        const auto ajoute = [&](TVortanVersionFichier version) {
            version.Owner = &fichier;
            version.Version = static_cast<std::uint16_t>(fichier.Count() + 1);
            fichier.Versions.push_back(std::make_unique<TVortanVersionFichier>(version));
        };
        // A version 1 header lists only names. Each gets one blank version, without place or CRC,
        // and ExtraitVersion finds its block by walking through the data area.
        if (formatVersion == 1) {
            ajoute({});
            continue;
        }
        // A version number is held on 16 bits, so no more lines than that are taken.
        const int lignes =
            std::min(bf.CountSectionValues(nom), int{std::numeric_limits<std::uint16_t>::max()});
        for (int k = 1; k <= lignes; ++k) {
            const std::string valeur = bf.ReadString(nom, std::to_string(k), "");
            if (!valeur.empty()) {
                ajoute(TVortanVersionFichier::FromString(valeur));
            }
        }
    }
}

void TVortanListeFichiers::SaveToBloqueFile(TBloqueFile& bf) const
{
    // The old FICHIERS list tells which sections belong to files, so they are erased before it is
    // overwritten. Otherwise a file no longer in the catalogue would leave its section behind.
    for (const auto& ancien : bf.ReadSectionValues(kSectionFichiers)) {
        if (!ancien.empty()) {
            bf.EraseSection(ancien);
        }
    }
    std::vector<std::string> noms;
    for (const auto& fichier : FFichiers) {
        noms.push_back(fichier->Nom);
    }
    bf.WriteSection(kSectionFichiers, noms);
    for (const auto& fichier : FFichiers) {
        bf.WriteSection(fichier->Nom, {});
        for (const auto& version : fichier->Versions) {
            bf.WriteString(fichier->Nom, std::to_string(version->Version), version->ASString());
        }
    }
}

void TVortanListeFichiers::CalculeLongueurs()
{
    // Lengths are not stored in the header but derived from where the next block begins. With
    // blocks at 0 and 500 and a TailleFichier of 800 they are 500 and 300. TailleFichier must
    // therefore be set before the call.
    std::vector<TVortanVersionFichier*> toutes;
    for (const auto& fichier : FFichiers) {
        for (const auto& version : fichier->Versions) {
            toutes.push_back(version.get());
        }
    }
    std::stable_sort(toutes.begin(), toutes.end(),
                     [](const auto* a, const auto* b) { return a->StartStream < b->StartStream; });
    for (std::size_t i = 0; i < toutes.size(); ++i) {
        // The last block ends with the data area. A start at or beyond that end gives length 0
        // instead of wrapping round below zero.
        const std::uint32_t fin = i + 1 < toutes.size() ? toutes[i + 1]->StartStream : TailleFichier;
        toutes[i]->LengthStream = fin > toutes[i]->StartStream ? fin - toutes[i]->StartStream : 0;
    }
}

// ---- the archive ----

// The archive opened for reading, with its size.
class TVortanSauvegarde::Lecteur {
public:
    explicit Lecteur(const std::string& chemin) : in(chemin, std::ios::binary)
    {
        if (!in) {
            // Saved at once, since the calls that build the message may change errno.
            const int erreur = errno;
            const std::string systeme =
                TVortanErreur::ExceptionGetLastError(erreur, kUnit, "Restaure", chemin).what();
            throw TVortanErreur(kUnit, 1, "Util_Sauvegarde:%s : %s", {std::string("Restaure"), systeme});
        }
        in.seekg(0, std::ios::end);
        taille = static_cast<std::int64_t>(in.tellg());
        in.seekg(0);
        // The budget belongs to this opening and is shared by the blocks extracted through it;
        // ExtraitVersion takes each declared size off it.
        resteAExtraire = std::min(kTailleMaxExtraite, kExpansionLibre + kRatioExpansionMax * taille);
    }
    // Exactly `n` bytes at `position`, or a damaged archive.
    void Lit(std::int64_t position, char* buffer, std::size_t n, const std::string& nom)
    {
        // Tested against the real size of the file, so offsets and lengths taken from a damaged
        // archive end in an error before the read.
        if (position < 0 || position + static_cast<std::int64_t>(n) > taille) {
            throw Corrompu(nom);
        }
        // A previous read may have left the stream in a failed state, in which seekg would do
        // nothing.
        in.clear();
        in.seekg(position);
        if (!in.read(buffer, static_cast<std::streamsize>(n))) {
            throw Corrompu(nom);
        }
    }

    std::ifstream in;
    std::int64_t taille = 0;
    // What this opening may still write out (see kRatioExpansionMax).
    std::int64_t resteAExtraire = 0;
};

TVortanSauvegarde::TVortanSauvegarde() : FProgress(std::make_unique<TProgress>(0)) {}

TVortanSauvegarde::~TVortanSauvegarde()
{
    OublieCle();
}

void TVortanSauvegarde::SetFichierCompresse(const std::string& value)
{
    // Another archive makes the loaded catalogue and key void; the same name, letter case aside,
    // keeps both. FBFEntete is left alone, so information added before the name was set is kept.
    if (!SameText(value, FFichierCompresse)) {
        FEnteteCharger = false;
        OublieCle();
    }
    FFichierCompresse = value;
}

void TVortanSauvegarde::SetDirectorie(const std::string& value)
{
    FDirectorie = value;
    // Cible puts names directly behind this text and SauvegardeArchive cuts its length off source
    // paths, so both rely on the final slash. An empty folder stays empty and means the current
    // one.
    if (!FDirectorie.empty() && FDirectorie.back() != '/') {
        FDirectorie += '/';
    }
}

void TVortanSauvegarde::SetNomBFEntete(const std::string& fileName)
{
    // A file that does not exist is ignored and leaves the header unchanged.
    if (fs::is_regular_file(fileName)) {
        FBFEntete.LoadFromFile(fileName);
    }
}

void TVortanSauvegarde::SetOnAvancementGlobal(TProgressEvent handler)
{
    FOnAvancementGlobal = std::move(handler);
    SetProgressHandler(FOnAvancementGlobal);
}

void TVortanSauvegarde::SetProgressHandler(TProgressEvent handler)
{
    FProgress->SetOnProgress(std::move(handler));
}

void TVortanSauvegarde::AddInformation(const std::string& Name, const Value& value)
{
    FBFEntete.WriteVariant(kSectionInformation, Name, value);
}

void TVortanSauvegarde::InformationEntete()
{
    FBFEntete.WriteString(kSectionLogiciel, "NomCompagnie", "");
    FBFEntete.WriteString(kSectionLogiciel, "DecriptionFichier", build::kProductName);
    FBFEntete.WriteString(kSectionLogiciel, "VersionFichier", build::kFileVersion);
    FBFEntete.WriteString(kSectionLogiciel, "NomInterne", "ardela");
    FBFEntete.WriteString(kSectionLogiciel, "Copyright", "");
    FBFEntete.WriteString(kSectionLogiciel, "NomOriginal", "ardela");
    FBFEntete.WriteString(kSectionLogiciel, "VersionProduit", build::kFileVersion);
    FBFEntete.WriteString(kSectionLogiciel, "NomProduit", build::kProductName);
}

bool TVortanSauvegarde::Rapporte(const std::exception& e)
{
    // Without a handler it returns false and the caller rethrows with a bare throw, so it has to
    // be called from inside a catch block. With a handler the error ends there.
    if (!OnException) {
        return false;
    }
    OnException(*this, e);
    return true;
}

std::string TVortanSauvegarde::DigestPassword(const std::string& password)
{
    // A new salt on each call means the same password gives a different text every time. Two
    // digests cannot be compared with each other; PasswordCorrespond has to derive again from the
    // stored salt.
    const std::string sel = SelAleatoire();
    return kDigestPrefixe + std::to_string(kIterations) + "$" + sel + "$" +
           Pbkdf2(password, sel, kIterations);
}

bool TVortanSauvegarde::PasswordCorrespond(const std::string& entry, const std::string& stored)
{
    const std::string prefixe = kDigestPrefixe;
    if (stored.compare(0, prefixe.size(), prefixe) != 0) {
        return entry == stored;
    }
    // After the prefix come the iterations, the salt and the hexadecimal digest, parted by
    // dollars. The first dollar ends the count and the second the salt.
    const auto dollar1 = stored.find('$', prefixe.size());
    const auto dollar2 = dollar1 == std::string::npos ? std::string::npos : stored.find('$', dollar1 + 1);
    const auto iterations = dollar2 == std::string::npos
                                ? std::nullopt
                                : Iterations(stored.substr(prefixe.size(), dollar1 - prefixe.size()));
    if (!iterations) {
        return entry == stored;
    }
    const std::string sel = stored.substr(dollar1 + 1, dollar2 - dollar1 - 1);
    const std::string attendu = stored.substr(dollar2 + 1);
    // Derived with the stored salt and count, so it can be equal only for the right password. The
    // comparison covers the shorter of the two lengths, to read past neither, and equal lengths
    // are then required as well.
    const std::string calcule = Pbkdf2(entry, sel, *iterations);
    // The comparison takes the same time whatever the first differing character.
    return CRYPTO_memcmp(calcule.data(), attendu.data(), std::min(calcule.size(), attendu.size())) == 0 &&
           calcule.size() == attendu.size();
}

void TVortanSauvegarde::OublieCle()
{
    // clear() only sets the length to zero and may leave the key bytes in memory, so they are
    // overwritten first. OPENSSL_cleanse is made so that the compiler does not drop the write.
    OPENSSL_cleanse(FCle.data(), FCle.size());
    FCle.clear();
}

void TVortanSauvegarde::Protege(const std::string& passwordArchive, const std::string& chiffrementArchive,
                                bool blocsAnciens)
{
    // One of three cases follows: blocks kept from an archive impose its protection, a password on
    // a new data area gives a new key, and no password removes the cipher entry. Only a key
    // derived below may remain in FCle.
    OublieCle();
    if (blocsAnciens) {
        // The blocks already stored keep their protection: the password must be the archive's.
        const bool correspond = passwordArchive.empty()
                                    ? Password.empty()
                                    : !Password.empty() && PasswordCorrespond(Password, passwordArchive);
        if (!correspond) {
            throw Erreur(9, "Util_Sauvegarde:Sauvegarde : le mot de passe ne correspond pas à celui de "
                            "l'archive (" +
                                FFichierCompresse + "), elle n'est pas complétée");
        }
        if (!chiffrementArchive.empty()) {
            // The stored value has the salt and the count, so the same password gives the same key
            // again. The header holds one cipher entry for the whole data area, so old and new
            // blocks must share it.
            FCle = CleBlocs(Password, chiffrementArchive);
            FBFEntete.WriteString(kSectionInformation, kCleChiffrement, chiffrementArchive);
        } else {
            // The stored blocks are not enciphered, so the new ones cannot be either: FCle stays
            // empty and the entry is removed.
            FBFEntete.DeleteValue(kSectionInformation, kCleChiffrement);
        }
    } else if (!Password.empty()) {
        // This salt is drawn apart from the one in DigestPassword. With a shared salt and count,
        // the digest written in the header would be the block key itself in hexadecimal.
        const std::string chiffrement =
            kChiffrementPrefixe + std::to_string(kIterations) + "$" + SelAleatoire();
        FCle = CleBlocs(Password, chiffrement);
        FBFEntete.WriteString(kSectionInformation, kCleChiffrement, chiffrement);
    } else {
        FBFEntete.DeleteValue(kSectionInformation, kCleChiffrement);
    }
    // Only the digest is ever written, also over a password an older archive kept as it stands.
    if (!Password.empty()) {
        FBFEntete.WriteString(kSectionInformation, kCleP, DigestPassword(Password));
    } else {
        FBFEntete.DeleteValue(kSectionInformation, kCleP);
    }
}

bool TVortanSauvegarde::DemandeNouveauPassword()
{
    // Asks until both entries agree. Cancelling either box returns false and leaves Password as it
    // was. Two empty entries agree as well, and the archive is then saved without protection.
    for (;;) {
        const auto premier =
            Interaction().InputBox({"Protection du fichier", "Entrez votre mot de passe :", "", true});
        if (!premier) {
            return false;
        }
        const auto second =
            Interaction().InputBox({"Protection du fichier", "Confirmer votre mot de passe :", "", true});
        if (!second) {
            return false;
        }
        if (*premier == *second) {
            Password = *premier;
            return true;
        }
        Interaction().MessageDialog(
            {"Erreur : les mots de passe sont différents", DialogType::Error, kButtonsOk});
    }
}

void TVortanSauvegarde::LitEntete(std::istream& in, std::int64_t taille)
{
    std::array<unsigned char, kTailleFixe> fixe{};
    in.clear();
    in.seekg(0);
    if (taille < static_cast<std::int64_t>(kTailleFixe) ||
        !in.read(reinterpret_cast<char*>(fixe.data()), kTailleFixe)) {
        throw Erreur(6, "Entete erronee");
    }
    // The search for the ending zero stops after seven bytes, because a foreign file may have none
    // there.
    const std::string nom(reinterpret_cast<const char*>(fixe.data()),
                          strnlen(reinterpret_cast<const char*>(fixe.data()), 7));
    if (nom != kMagic || fixe[6] != 0) {
        throw Erreur(2, "Util_Sauvegarde:SetCompFichier : Entete de fichier (" + FFichierCompresse +
                            ") non conforme : \"" +
                            Lisible(std::string(reinterpret_cast<const char*>(fixe.data()), 7)) + "\"");
    }
    const int version = fixe[7];
    if (version < 1 || version > kVersionEcrite) {
        throw Erreur(3, "Util_Sauvegarde:SetCompFichier : Version (" + std::to_string(version) +
                            ") de fichier (" + FFichierCompresse + ") non géré");
    }
    try {
        const auto longueur = static_cast<std::int32_t>(LitLE32(fixe.data() + 8));
        // Compared with the real file size before the buffer is allocated, so a damaged length
        // cannot ask for more memory than the archive has bytes.
        if (longueur < 0 || static_cast<std::int64_t>(kTailleFixe) + longueur > taille) {
            throw Erreur(6, "Entete erronee");
        }
        std::string comprime(static_cast<std::size_t>(longueur), '\0');
        if (!in.read(comprime.data(), longueur)) {
            throw Erreur(6, "Entete erronee");
        }
        // The inflated header is limited like the blocks: 1000 compressed bytes may become 16 MiB
        // plus 200000 bytes, and nothing may exceed 64 MiB.
        std::istringstream texte(
            ZlibInflate(comprime, static_cast<std::size_t>(std::min<std::int64_t>(
                                      kTailleMaxEntete, kExpansionLibre + kRatioExpansionMax * longueur))));
        TBloqueFile entete;
        entete.LoadFromStream(texte);
        // The data area starts here. Block positions in the catalogue count from this point and
        // not from the start of the file.
        const std::int64_t tailleEntete = longueur + static_cast<std::int64_t>(kTailleFixe);
        TVortanListeFichiers liste;
        liste.LoadFromBloqueFile(entete, version);
        liste.TailleFichier = static_cast<std::uint32_t>(std::min(taille - tailleEntete, kTailleMax));
        liste.CalculeLongueurs();
        // The members change only now that everything has been read, so a header that fails to
        // parse leaves the previous state in place.
        FBFEntete.Assign(entete);
        FListeFichiers = std::move(liste);
        FTailleEntete = tailleEntete;
        FFormatVersion = version;
        FEnteteCharger = true;
    } catch (const std::exception&) {
        // Whatever went wrong in the compressed part becomes code 6. A wrong marker (2) or version
        // (3) was raised before the try block and keeps its own code.
        throw Erreur(6, "Entete erronee");
    }
}

void TVortanSauvegarde::ChargeEntete()
{
    try {
        // Does nothing when the header is already loaded or the archive does not exist; neither
        // counts as an error.
        if (!FEnteteCharger && fs::is_regular_file(FFichierCompresse)) {
            Lecteur lecteur(FFichierCompresse);
            LitEntete(lecteur.in, lecteur.taille);
        }
    } catch (const std::exception& e) {
        if (!Rapporte(e)) {
            throw;
        }
    }
}

bool TVortanSauvegarde::isValideFile()
{
    if (!fs::is_regular_file(FFichierCompresse)) {
        return false;
    }
    try {
        Lecteur lecteur(FFichierCompresse);
        // Success has a side effect: the header and catalogue of this object are replaced by those
        // just read. Only the header is examined, not the blocks, and a failure returns false
        // without calling OnException.
        LitEntete(lecteur.in, lecteur.taille);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TVortanSauvegarde::Sauvegarde(bool aWriteGeneriqueBF)
{
    try {
        return SauvegardeArchive(aWriteGeneriqueBF);
    } catch (const std::exception& e) {
        if (!Rapporte(e)) {
            throw;
        }
        return false;
    }
}

bool TVortanSauvegarde::SauvegardeArchive(bool aWriteGeneriqueBF)
{
    // Asked before anything is read or written, so cancelling leaves the archive untouched.
    if (DemandePassword && Password.empty() && !DemandeNouveauPassword()) {
        return false;
    }
    std::vector<std::string> sources;
    if (FListe) {
        sources = *FListe;
    } else {
        RechercheFichiers(FDirectorie, "*", sources);
    }

    // An archive is extended from its old data area; the new blocks wait in an anonymous file
    // until the whole new archive replaces the old one.
    std::int64_t ancienneTaille = 0;
    std::int64_t ancienneEntete = 0;
    std::string passwordArchive;
    std::string chiffrementArchive;
    // Without VerifierVersion, or without an existing file, a new archive is built from scratch
    // and replaces whatever stands under that name.
    const bool etend = VerifierVersion && fs::is_regular_file(FFichierCompresse);
    if (etend) {
        const auto protection = [&] {
            passwordArchive = FBFEntete.ReadString(kSectionInformation, kCleP, "");
            chiffrementArchive = FBFEntete.ReadString(kSectionInformation, kCleChiffrement, "");
        };
        if (FEnteteCharger) {
            protection();
        } else {
            // What the caller put in the header before the call wins over the archive's.
            TBloqueFile appelant;
            // LitEntete overwrites FBFEntete, so the caller's sections are copied first and put
            // back after it. FICHIERS and the sections named after stored files are left out, as
            // they describe the catalogue.
            appelant.Assign(FBFEntete);
            Lecteur lecteur(FFichierCompresse);
            LitEntete(lecteur.in, lecteur.taille);
            // Must run before the caller's sections are merged in, since their INFORMATION section
            // could cover the password and cipher entries of the archive.
            protection();
            for (const auto& section : appelant.ReadSections()) {
                if (section != kSectionFichiers && FListeFichiers.Find(section) == nullptr) {
                    FBFEntete.WriteSection(section, appelant.ReadSectionValues(section));
                }
            }
        }
        if (FFormatVersion != kVersionEcrite) {
            throw Erreur(3, "Util_Sauvegarde:Sauvegarde : l'archive (" + FFichierCompresse +
                                ") est d'un format ancien et ne peut être complétée");
        }
        ancienneEntete = FTailleEntete;
        ancienneTaille = FListeFichiers.TailleFichier;
    } else {
        const auto dossier = fs::path(FFichierCompresse).parent_path();
        if (!dossier.empty()) {
            fs::create_directories(dossier);
        }
        FListeFichiers.Clear();
    }
    // The last argument depends on stored bytes, not on the file existing: an archive with an
    // empty data area may get a new password.
    Protege(passwordArchive, chiffrementArchive, ancienneTaille > 0);
    // Its destructor wipes the key on every way out of the function, exceptions included.
    struct Oubli {
        TVortanSauvegarde& self;
        ~Oubli() { self.OublieCle(); }
    } oubli{*this};

    // tmpfile gives a file that disappears when closed, so nothing is left behind if the backup
    // fails.
    std::unique_ptr<FILE, int (*)(FILE*)> blocs(std::tmpfile(), std::fclose);
    if (!blocs) {
        throw TVortanErreur::ExceptionGetLastError(errno, kUnit, "Sauvegarde", "tmpfile");
    }
    // Where the next block will begin in the data area, right after the blocks taken over from the
    // old archive.
    std::int64_t fin = ancienneTaille;
    FProgress->SetValues(0, static_cast<std::uint32_t>(sources.size()), "");
    for (const auto& ligne : sources) {
        // A line "/src/a.txt=docs/a.txt" stores that file as "docs/a.txt". A plain "/src/a/b.txt"
        // loses as many characters as FDirectorie has, so with "/src/" it is stored as "a/b.txt".
        const auto egal = ligne.find('=');
        const std::string source = egal == std::string::npos ? ligne : ligne.substr(0, egal);
        const std::string nom = egal == std::string::npos
                                    ? ligne.substr(std::min(FDirectorie.size(), ligne.size()))
                                    : ligne.substr(egal + 1);
        FProgress->Next(nom);
        auto& fichier = FListeFichiers.FindOrAdd(nom);
        // Only the time and the CRC are known at this stage, and they are what the search for an
        // equal version needs. The position is filled in once the block has been written.
        TVortanVersionFichier version;
        version.FileAge = FileAgeDe(source);
        version.crc = CRC32Fichier(source);
        if (fichier.HasEqual(version)) {
            continue;
        }
        std::ifstream in(source, std::ios::binary);
        if (!in) {
            throw TVortanErreur::ExceptionGetLastError(errno, kUnit, "Sauvegarde", source);
        }
        const auto taille = static_cast<std::int64_t>(fs::file_size(source));
        if (taille > kTailleMax) {
            throw Erreur(0, "Util_Sauvegarde:Sauvegarde : le fichier " + source + " dépasse 2 Go");
        }
        // The uncompressed size opens the block in clear. It is also authenticated with the
        // ciphered data, so it cannot be altered unnoticed in an enciphered block.
        std::string debut;
        EcritLE32(debut, static_cast<std::uint32_t>(taille));
        std::int64_t ecrits = 0;
        const auto ecrire = [&](const char* octets, std::size_t n) {
            if (n > 0 && std::fwrite(octets, 1, n, blocs.get()) != n) {
                throw TVortanErreur::ExceptionGetLastError(errno, kUnit, "Sauvegarde", "tmpfile");
            }
            // Counts everything put in the block, that is size, nonce, data and tag, so that fin
            // moves on by the full length that CalculeLongueurs will find later.
            ecrits += static_cast<std::int64_t>(n);
        };
        ecrire(debut.data(), debut.size());
        std::optional<ChiffreBloc> chiffre;
        if (!FCle.empty()) {
            // Every block shares the archive's key, and GCM must not use a nonce twice with one
            // key, so each block draws its own and stores it.
            std::array<unsigned char, ChiffreBloc::kNonce> nonce{};
            if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
                throw Erreur(0, "Impossible de protéger le fichier par son mot de passe");
            }
            chiffre.emplace(FCle, true, nonce.data(), debut);
            ecrire(reinterpret_cast<const char*>(nonce.data()), nonce.size());
        }
        std::int64_t lus = 0;
        Comprime(
            [&](char* buffer, std::size_t n) {
                in.read(buffer, static_cast<std::streamsize>(n));
                const auto got = static_cast<std::size_t>(in.gcount());
                lus += static_cast<std::int64_t>(got);
                if (got > 0 && OnAvancementFile) {
                    OnAvancementFile(lus, taille);
                }
                return got;
            },
            [&](const char* octets, std::size_t n) {
                // Enciphering comes after compression, since enciphered bytes no longer compress.
                // Extraction reverses this order.
                if (!chiffre) {
                    ecrire(octets, n);
                    return;
                }
                const std::string& chiffres = chiffre->Passe(octets, n);
                ecrire(chiffres.data(), chiffres.size());
            },
            NiveauDeCompression);
        if (chiffre) {
            const auto tag = chiffre->Tag();
            ecrire(reinterpret_cast<const char*>(tag.data()), tag.size());
        }
        // The check includes the block just written. A failure here ends the backup before the old
        // archive is touched.
        if (fin + ecrits > kTailleMax) {
            throw Erreur(0,
                         "Util_Sauvegarde:Sauvegarde : l'archive " + FFichierCompresse + " dépasserait 2 Go");
        }
        version.StartStream = static_cast<std::uint32_t>(fin);
        version.Owner = &fichier;
        version.Version = static_cast<std::uint16_t>(fichier.Count() + 1);
        fichier.Versions.push_back(std::make_unique<TVortanVersionFichier>(version));
        fin += ecrits;
    }
    if (std::fflush(blocs.get()) != 0) {
        throw TVortanErreur::ExceptionGetLastError(errno, kUnit, "Sauvegarde", "tmpfile");
    }

    if (aWriteGeneriqueBF) {
        InformationEntete();
    }
    // The order matters: the total size and the catalogue have to be in FBFEntete before
    // EnteteCompresse turns it into bytes.
    FListeFichiers.TailleFichier = static_cast<std::uint32_t>(fin);
    FListeFichiers.SaveToBloqueFile(FBFEntete);
    const std::string entete = EnteteCompresse();
    EcritFichierSur(
        FFichierCompresse,
        [&](std::ostream& out) {
            out.write(entete.data(), static_cast<std::streamsize>(entete.size()));
            std::vector<char> buffer(kMorceauCopie);
            if (ancienneTaille > 0) {
                // The old archive still stands under its name while the writer runs, so its blocks
                // can be copied from it unread and unchanged. Their positions count from the start
                // of the data area and stay right even though the new header has another length.
                Lecteur ancien(FFichierCompresse);
                ancien.in.seekg(ancienneEntete);
                for (std::int64_t reste = ancienneTaille; reste > 0;) {
                    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(reste, kMorceauCopie));
                    if (!ancien.in.read(buffer.data(), static_cast<std::streamsize>(n))) {
                        throw Corrompu(FFichierCompresse);
                    }
                    out.write(buffer.data(), static_cast<std::streamsize>(n));
                    reste -= static_cast<std::int64_t>(n);
                }
            }
            // The new blocks were written from the start of the temporary file, so it is read
            // again from there; they follow the old ones, as their StartStream expects.
            std::rewind(blocs.get());
            for (std::size_t n = 0; (n = std::fread(buffer.data(), 1, buffer.size(), blocs.get())) > 0;) {
                out.write(buffer.data(), static_cast<std::streamsize>(n));
            }
            // fread returns 0 both at the end and on an error, and only ferror tells them apart.
            if (std::ferror(blocs.get()) != 0) {
                throw TVortanErreur::ExceptionGetLastError(errno, kUnit, "Sauvegarde", "tmpfile");
            }
        },
        0600);
    // The object now describes the archive just written, so it can extract from it or extend it
    // without reading the header again.
    FTailleEntete = static_cast<std::int64_t>(entete.size());
    FFormatVersion = kVersionEcrite;
    FListeFichiers.CalculeLongueurs();
    FEnteteCharger = true;
    return true;
}

std::string TVortanSauvegarde::EnteteCompresse()
{
    std::ostringstream texte;
    // The header is always saved in its compact form; the caller's setting is put back afterwards.
    const bool compact = FBFEntete.Compression();
    FBFEntete.SetCompression(true);
    FBFEntete.SaveToStream(texte);
    FBFEntete.SetCompression(compact);
    const std::string comprime = ComprimeTexte(texte.str(), 3);
    std::string entete(kMagic, 6);
    entete.push_back('\0');
    entete.push_back(static_cast<char>(kVersionEcrite));
    EcritLE32(entete, static_cast<std::uint32_t>(comprime.size()));
    return entete + comprime;
}

// Opens the archive for an extraction; none when it holds no block or its password is refused.
std::unique_ptr<TVortanSauvegarde::Lecteur> TVortanSauvegarde::Ouvre()
{
    auto lecteur = std::make_unique<Lecteur>(FFichierCompresse);
    if (!FEnteteCharger) {
        LitEntete(lecteur->in, lecteur->taille);
    }
    // A file no longer than its header holds no block. The result is a null pointer rather than an
    // exception, and callers turn it into false.
    if (lecteur->taille <= FTailleEntete || !Autorise()) {
        return nullptr;
    }
    return lecteur;
}

bool TVortanSauvegarde::Autorise()
{
    const std::string stocke = FBFEntete.ReadString(kSectionInformation, kCleP, "");
    const std::string chiffrement = FBFEntete.ReadString(kSectionInformation, kCleChiffrement, "");
    if (stocke.empty() && chiffrement.empty()) {
        return true;
    }
    // Without a digest, only the blocks' tags tell whether the password is the right one.
    const auto correspond = [&](const std::string& entree) {
        // With a digest the entry is checked against it. Without one, any non-empty entry is
        // accepted here, and a wrong one fails later at the tag of the first block.
        return stocke.empty() ? !entree.empty() : PasswordCorrespond(entree, stocke);
    };
    if (!correspond(Password)) {
        // A ciphered archive cannot be read without its password, asked or not.
        if (!DemandePassword) {
            return chiffrement.empty();
        }
        const auto saisie =
            Interaction().InputBox({"Fichier protégé", "Entrez votre mot de passe :", "", true});
        if (!saisie) {
            return false;
        }
        if (!correspond(*saisie)) {
            Interaction().MessageDialog({"Mot de passe incorrecte !", DialogType::Error, kButtonsOk});
            return false;
        }
        // An accepted entry becomes the password of the object, so further extractions do not ask
        // again. A key derived from the previous password must go, or it would be used below.
        Password = *saisie;
        OublieCle();
    }
    // The derivation is slow on purpose, so the key is kept between extractions and derived only
    // when there is none.
    if (!chiffrement.empty() && FCle.empty()) {
        FCle = CleBlocs(Password, chiffrement);
    }
    return true;
}

std::string TVortanSauvegarde::Cible(const std::string& nomStocke) const
{
    std::string chemin = CheminRelatif(nomStocke);
    const auto slash = chemin.find_last_of('/');
    // Only the file name itself is cleaned, not the folders before it: "a/b:c.txt" becomes
    // "a/b_c.txt". The test for codes below 32 also keeps zero away from strchr, which would find
    // the end of its list.
    for (auto i = slash == std::string::npos ? 0 : slash + 1; i < chemin.size(); ++i) {
        const auto c = static_cast<unsigned char>(chemin[i]);
        if (c < 32 || std::strchr("\"*/:<>?\\|", c) != nullptr) {
            chemin[i] = '_';
        }
    }
    return FDirectorie + chemin;
}

void TVortanSauvegarde::ExtraitVersion(Lecteur& lecteur, const TVortanVersionFichier& version, bool overwrite)
{
    const std::string nom = version.Owner->Nom;
    const std::string cible = Cible(nom);
    // Done before any folder or file is created. The stored name is cut back out of the target
    // path, because Cible may have replaced characters in it.
    RefuseLiens(FDirectorie, cible.substr(FDirectorie.size()), nom);
    // An existing file is kept without an error, so the extraction still counts as successful.
    if (!overwrite && fs::exists(cible)) {
        return;
    }
    try {
        std::int64_t position = FTailleEntete + version.StartStream;
        // LengthStream covers the whole block. Taking off the four size bytes leaves 496 of a
        // block of 500.
        std::int64_t longueurFlux = static_cast<std::int64_t>(version.LengthStream) - 4;
        std::array<unsigned char, 8> tailles{};
        bool trouve = true;
        if (FFormatVersion == 1) {
            trouve = false;
            // In a version 1 archive each block names itself: two texts with a length byte, the
            // uncompressed size, the stream length, then the data. The walk jumps from block to
            // block until the name matches.
            while (position < lecteur.taille) {
                std::array<std::string, 2> noms;
                for (auto& texte : noms) {
                    unsigned char longueur = 0;
                    lecteur.Lit(position, reinterpret_cast<char*>(&longueur), 1, nom);
                    texte.resize(longueur);
                    lecteur.Lit(position + 1, texte.data(), longueur, nom);
                    position += 1 + longueur;
                }
                lecteur.Lit(position, reinterpret_cast<char*>(tailles.data()), 8, nom);
                // Steps over the first of the two numbers. The "position += 4" that both formats
                // share further down then steps over the second, which in version 2 is the only
                // one.
                position += 4;
                longueurFlux = LitLE32(tailles.data() + 4);
                // The catalogue name is the second text of the block followed by the first.
                if (SameText(noms[1] + noms[0], nom)) {
                    trouve = true;
                    break;
                }
                position += 4 + longueurFlux;
            }
        } else {
            lecteur.Lit(position, reinterpret_cast<char*>(tailles.data()), 4, nom);
        }
        fs::create_directories(fs::path(cible).parent_path());
        EcritFichierSur(
            cible,
            [&](std::ostream& out) {
                if (!trouve) {
                    return;
                }
                // Read as a signed number, so a value with its top bit set turns negative and is
                // refused as damage.
                const auto taille = static_cast<std::int32_t>(LitLE32(tailles.data()));
                if (taille < 0 || longueurFlux < 0) {
                    throw Corrompu(nom);
                }
                // The declared size is charged before anything is inflated. As the loop below
                // stops once the output exceeds that size, a block cannot write more than it was
                // charged for.
                if (taille > lecteur.resteAExtraire) {
                    throw Refuse(nom, "il se décompresserait en " + std::to_string(taille) +
                                          " octets, au-delà de ce que cette archive peut contenir (" +
                                          std::to_string(lecteur.resteAExtraire) + " octets)");
                }
                lecteur.resteAExtraire -= taille;
                position += 4;
                std::optional<ChiffreBloc> dechiffre;
                std::array<unsigned char, ChiffreBloc::kTag> tag{};
                if (FFormatVersion != 1 && !FCle.empty()) {
                    std::array<unsigned char, ChiffreBloc::kNonce> nonce{};
                    // Nonce and tag take 28 bytes, so the 496 bytes of the example leave 468 of
                    // enciphered data, with the tag right behind them.
                    longueurFlux -= static_cast<std::int64_t>(nonce.size() + tag.size());
                    if (longueurFlux < 0) {
                        throw Corrompu(nom);
                    }
                    lecteur.Lit(position, reinterpret_cast<char*>(nonce.data()), nonce.size(), nom);
                    position += static_cast<std::int64_t>(nonce.size());
                    lecteur.Lit(position + longueurFlux, reinterpret_cast<char*>(tag.data()), tag.size(),
                                nom);
                    dechiffre.emplace(FCle, false, nonce.data(),
                                      std::string(reinterpret_cast<const char*>(tailles.data()), 4));
                }
                z_stream flux{};
                if (inflateInit(&flux) != Z_OK) {
                    throw Corrompu(nom);
                }
                std::unique_ptr<z_stream, int (*)(z_stream*)> garde(&flux, inflateEnd);
                std::vector<char> entree(kMorceauLecture);
                std::array<char, kMorceauEcriture> sortie{};
                std::uint32_t crc = kCRC32Start;
                std::int64_t ecrits = 0;
                int etat = Z_OK;
                std::int64_t reste = longueurFlux;
                while (etat != Z_STREAM_END) {
                    if (flux.avail_in == 0) {
                        const auto n =
                            static_cast<std::size_t>(std::min<std::int64_t>(reste, kMorceauLecture));
                        // The stream has not ended but the block has no bytes left: it was cut
                        // short.
                        if (n == 0) {
                            throw Corrompu(nom);
                        }
                        lecteur.Lit(position, entree.data(), n, nom);
                        position += static_cast<std::int64_t>(n);
                        reste -= static_cast<std::int64_t>(n);
                        if (dechiffre) {
                            // Pieces are deciphered in stored order and keep their length, so n is
                            // still the right input count for zlib.
                            const std::string& clair = dechiffre->Passe(entree.data(), n);
                            std::memcpy(entree.data(), clair.data(), clair.size());
                        }
                        flux.next_in = reinterpret_cast<Bytef*>(entree.data());
                        flux.avail_in = static_cast<uInt>(n);
                    }
                    flux.next_out = reinterpret_cast<Bytef*>(sortie.data());
                    flux.avail_out = static_cast<uInt>(sortie.size());
                    // Output comes in pieces of 1024 bytes, so the size test below reacts before
                    // an oversized piece is written.
                    etat = inflate(&flux, Z_NO_FLUSH);
                    if (etat != Z_OK && etat != Z_STREAM_END) {
                        throw Corrompu(nom);
                    }
                    const std::size_t produits = sortie.size() - flux.avail_out;
                    ecrits += static_cast<std::int64_t>(produits);
                    // More than the declared size is a damaged or hostile block.
                    if (ecrits > taille) {
                        throw Corrompu(nom);
                    }
                    crc = CRC32Buffer(sortie.data(), produits, crc);
                    out.write(sortie.data(), static_cast<std::streamsize>(produits));
                    if (OnAvancementFile) {
                        OnAvancementFile(ecrits, taille);
                    }
                }
                if (ecrits != taille) {
                    throw Corrompu(nom);
                }
                // A ciphered block is read whole, and only a block its key wrote is kept.
                if (dechiffre && (reste != 0 || flux.avail_in != 0 || !dechiffre->Verifie(tag))) {
                    throw Corrompu(nom);
                }
                // Version 1 catalogues hold no CRC, so there is nothing to compare with.
                if (FFormatVersion != 1 && CRC32Final(crc) != version.crc) {
                    throw Erreur(7, "Erreur CRC");
                }
            },
            0600);
    } catch (const TVortanSauvegardeException& e) {
        // The partial target never replaces a file: the writer drops it.
        if (e.code() == kCodeRefus) {
            throw;
        }
        throw Corrompu(nom);
    } catch (const std::exception&) {
        throw Corrompu(nom);
    }
}

bool TVortanSauvegarde::Restaure(int Version, std::vector<std::string>* /*Info*/)
{
    try {
        auto lecteur = Ouvre();
        if (!lecteur) {
            return false;
        }
        fs::create_directories(FDirectorie);
        FProgress->SetValues(0, static_cast<std::uint32_t>(FListeFichiers.Count()), "");
        for (const auto& fichier : FListeFichiers.Fichiers()) {
            FProgress->Next(fichier->Nom);
            // Version 0 stands for the latest one. A file that does not have the requested number
            // is skipped, and the call still returns true.
            const auto* version = Version != 0 ? fichier->Version(Version) : fichier->Derniere();
            if (version != nullptr) {
                ExtraitVersion(*lecteur, *version, Overwrite);
            }
            Interaction().ProcessPendingEvents();
        }
        return true;
    } catch (const std::exception& e) {
        if (!Rapporte(e)) {
            throw;
        }
        return false;
    }
}

bool TVortanSauvegarde::ExtraireFichier(const std::string& Wilds, int FileVersion)
{
    try {
        ChargeEntete();
        if (FListeFichiers.Count() == 0) {
            throw Erreur(0, "TVortanSauvegarde.ExtraireFichier : Tentative d'extraction de fichier sur une "
                            "sauvegarde n'en comportant pas");
        }
        // Falls back to the latest version when the requested number does not exist, unlike
        // Restaure, which skips the file. The callers first make sure that there is at least one
        // version.
        const auto choisie = [&](const TVortanFichiers& fichier) {
            const auto* version = fichier.Version(FileVersion);
            return version != nullptr ? version : fichier.Derniere();
        };
        if (Wilds.find_first_of("*?") != std::string::npos) {
            bool tout = true;
            for (const auto& fichier : FListeFichiers.Fichiers()) {
                if (CorrespondMasque(fichier->Nom, Wilds, true) && fichier->Derniere() != nullptr) {
                    // The extraction stands before "&& tout", so it still runs after an earlier
                    // file returned false. An exception, however, ends the whole loop.
                    tout = ExtraireFichier(*choisie(*fichier)) && tout;
                }
            }
            return tout;
        }
        // Without wildcards the name must match one entry, letter case aside; an unknown name
        // returns false, whereas a mask that matches nothing returns true.
        const auto* fichier = FListeFichiers.Find(Wilds);
        return fichier != nullptr && fichier->Derniere() != nullptr && ExtraireFichier(*choisie(*fichier));
    } catch (const std::exception& e) {
        if (!Rapporte(e)) {
            throw;
        }
        return false;
    }
}

bool TVortanSauvegarde::ExtraireFichier(const TVortanFichiers& Objet)
{
    return Objet.Derniere() != nullptr && ExtraireFichier(*Objet.Derniere());
}

bool TVortanSauvegarde::ExtraireFichier(const TVortanVersionFichier& Objet)
{
    // Expects a version from the catalogue now loaded, since its position has a meaning only
    // there. Errors go straight to a direct caller, as this overload does not pass them to
    // OnException.
    auto lecteur = Ouvre();
    if (!lecteur) {
        return false;
    }
    ExtraitVersion(*lecteur, Objet, Overwrite);
    return true;
}

} // namespace ardela::foundation
