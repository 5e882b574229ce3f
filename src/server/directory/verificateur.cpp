/*
 * Makes and checks password verifiers, texts of four fields joined by '$': scheme, iteration
 * count, salt and derived key, the last two in Base64. CalculeVerificateur writes one;
 * VerifieSecret reads it back through Lit and derives the key again with the salt and count found
 * in it, so a changed setting does not break older ones. VerificateurAffaibli tells which fall
 * short of the current count, held once for the whole process. JetonDeConnexion is separate: a
 * keyed hash of logon and password.
 */
#include "server/directory/verificateur.h"

#include "data/model/sql_utilisateur_base.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/errors/error.h"
#include "foundation/text/base64.h"
#include "foundation/text/text_case.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <optional>
#include <vector>

namespace ardela::server {

namespace {

constexpr const char* kSchema = "pbkdf2-sha256";
constexpr std::size_t kOctetsSel = 16;
constexpr std::size_t kOctetsCle = 32;
// Below this a verifier is refused as made by no version of the server.
constexpr int kIterationsMinimum = 1000;

std::atomic<int>& Iterations()
{
    // Atomic, so one thread may change the count while others are deriving keys.
    static std::atomic<int> iterations{kIterationsVerificateur};
    return iterations;
}

std::string Derive(const std::string& secret, const std::string& sel, int iterations)
{
    std::string cle(kOctetsCle, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(sel.data()), static_cast<int>(sel.size()),
                          iterations, EVP_sha256(), static_cast<int>(cle.size()),
                          reinterpret_cast<unsigned char*>(cle.data())) != 1) {
        throw foundation::Error("Calcul du vérificateur de mot de passe impossible");
    }
    return cle;
}

struct Parties {
    int Iterations = 0;
    std::string Sel;
    std::string Cle;
};

std::optional<Parties> Lit(const std::string& verificateur)
{
    std::vector<std::string> parties;
    std::size_t debut = 0;
    // The last field is stored before the loop ends, and empty fields are kept: "a$$b" gives three
    // parts, so a missing field cannot shift the others into place.
    for (std::size_t fin = verificateur.find('$');; fin = verificateur.find('$', debut)) {
        parties.push_back(
            verificateur.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) {
            break;
        }
        debut = fin + 1;
    }
    if (parties.size() != 4 || parties[0] != kSchema) {
        return std::nullopt;
    }
    Parties lu;
    const auto& texte = parties[1];
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), lu.Iterations);
    lu.Sel = foundation::Base64Decode(parties[2]);
    lu.Cle = foundation::Base64Decode(parties[3]);
    // The number must fill its field: "5000x" stops early and is refused, as is one too large for
    // an int. The key's size check also protects VerifieSecret, which compares exactly kOctetsCle
    // bytes.
    if (erreur != std::errc() || fin != texte.data() + texte.size() || lu.Iterations < kIterationsMinimum ||
        lu.Sel.size() != kOctetsSel || lu.Cle.size() != kOctetsCle) {
        return std::nullopt;
    }
    return lu;
}

} // namespace

void SetIterationsVerificateur(int iterations)
{
    // A lower value is raised to the minimum, so 10 becomes 1000; otherwise Lit would refuse the
    // verifiers made with it.
    Iterations() = std::max(iterations, kIterationsMinimum);
}

int IterationsVerificateur()
{
    return Iterations();
}

std::string CalculeVerificateur(const std::string& secret)
{
    // A fresh salt each time means the same secret gives different texts; verifiers can be checked
    // only through VerifieSecret, not compared with each other.
    std::string sel(kOctetsSel, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sel.data()), static_cast<int>(sel.size())) != 1) {
        throw foundation::Error("Générateur aléatoire indisponible");
    }
    // Read once, so the count used and the count written agree even if the setting changes
    // meanwhile.
    const int iterations = IterationsVerificateur();
    std::string cle = Derive(secret, sel, iterations);
    foundation::ScopedWipe wipe(cle);
    return std::string(kSchema) + "$" + std::to_string(iterations) + "$" + foundation::Base64Encode(sel) +
           "$" + foundation::Base64Encode(cle);
}

bool VerifieSecret(const std::string& verificateur, const std::string& secret)
{
    const auto lu = Lit(verificateur);
    if (!lu) {
        return false;
    }
    std::string cle = Derive(secret, lu->Sel, lu->Iterations);
    foundation::ScopedWipe wipe(cle);
    // Takes the same time wherever the first difference lies, unlike memcmp, so timing tells
    // nothing about the key.
    return CRYPTO_memcmp(cle.data(), lu->Cle.data(), kOctetsCle) == 0;
}

bool VerificateurAffaibli(const std::string& verificateur)
{
    const auto lu = Lit(verificateur);
    // An unreadable verifier counts as weakened too. With the setting at 5000, one made with 1000
    // gives true and one made with 5000 false.
    return !lu || lu->Iterations < IterationsVerificateur();
}

std::string CleDeLogon(const std::string& logonName)
{
    std::string cle = logonName;
    std::transform(cle.begin(), cle.end(), cle.begin(), foundation::LowerAscii);
    return cle;
}

std::string JetonDeConnexion(const std::string& logonName, const std::string& password)
{
    const std::string& cle = data::TSQLUtilisateurBase::GetPasswordSalt();
    std::string message = "ArDeLa-Auth-2";
    // The zero bytes mark where each part ends, so logon "ab" with password "c" and logon "a" with
    // "bc" give different messages. They are pushed singly because appending a C string would stop
    // at the zero.
    message.push_back('\0');
    message += CleDeLogon(logonName);
    message.push_back('\0');
    message += password;
    foundation::ScopedWipe wipe(message);
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int taille = 0;
    if (HMAC(EVP_sha256(), cle.data(), static_cast<int>(cle.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(),
             &taille) == nullptr) {
        throw foundation::Error("Calcul du jeton de connexion impossible");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each byte gives two digits, high half first: 0xAF becomes "af". The 32 bytes of SHA-256 make
    // a token of 64 characters.
    for (unsigned int n = 0; n < taille; ++n) {
        hex += kHex[mac[n] >> 4];
        hex += kHex[mac[n] & 0x0F];
    }
    return hex;
}

} // namespace ardela::server
