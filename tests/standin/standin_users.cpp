/*
 * Keeps login names with a salt and a verifier in a JSON file, and checks passwords or ready-made
 * hashes against them. A password is first salted and hashed, and the verifier is computed from
 * that hash, so both kinds of login end in the same check. Adding a user and checking a login
 * parse the file on each call, while Knows works from a set of names guarded by a mutex.
 */
#include "standin_users.h"

#include "foundation/crypto/scoped_wipe.h"
#include "foundation/files/file_util.h"
#include "foundation/text/random_text.h"
#include "server/directory/verificateur.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace ardela::standin {

namespace {

std::string Sha256Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 impossible");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: the byte 0x3A gives "3a", and the 32 bytes of a SHA-256 digest give 64
        // characters.
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0xF]);
    }
    return hex;
}

// A file that cannot be opened counts as an empty user list, whereas malformed JSON throws.
nlohmann::json Load(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in) {
        return {{"users", nlohmann::json::array()}};
    }
    return nlohmann::json::parse(in);
}

// The pointer leads into the caller's document, which must outlive it and keep its list unchanged
// meanwhile.
const nlohmann::json* Find(const nlohmann::json& users, const std::string& logonName)
{
    for (const auto& user : users.at("users")) {
        if (user.at("LogonName") == logonName) {
            return &user;
        }
    }
    return nullptr;
}

std::string HashFor(const nlohmann::json& user, const std::string& password)
{
    std::string salted = user.at("Salt").get<std::string>() + password;
    // The joined text contains the clear password, hence the wipe.
    foundation::ScopedWipe wipe(salted);
    return Sha256Hex(salted);
}

void Save(const std::filesystem::path& file, const nlohmann::json& users)
{
    // private from the file's creation
    foundation::EcritFichierSur(file.string(), users.dump(2), 0600);
}

// The sizes are compared first because CRYPTO_memcmp reads the same length from both; its time
// does not depend on where the bytes differ.
bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

void StandinUsers::Add(const std::string& logonName, const std::string& password) const
{
    auto users = Load(file_);
    auto& list = users["users"];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it).at("LogonName") == logonName) {
            // Erasing invalidates the iterator, so the loop must end here.
            list.erase(it);
            break;
        }
    }
    // A new salt is drawn even for an existing name.
    nlohmann::json user = {{"LogonName", logonName}, {"Salt", foundation::ChaineAleatoire(16)}};
    std::string hash = HashFor(user, password);
    foundation::ScopedWipe wipe(hash);
    user["Verificateur"] = server::CalculeVerificateur(hash);
    list.push_back(std::move(user));
    Save(file_, users);
}

bool StandinUsers::Knows(const std::string& logonName) const
{
    struct stat status {};
    const bool there = ::stat(file_.c_str(), &status) == 0;
    // Status change time in nanoseconds: 5 s and 20 ns become 5000000020.
    const auto changed =
        static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    // The file's status was taken before the read below. If the file is replaced in between, the
    // newer names are stored with the older marks, and the next call sees a difference and reads
    // again.
    std::lock_guard lock(known_->mutex);
    if (!known_->read || !there || known_->inode != status.st_ino || known_->size != status.st_size ||
        known_->changed != changed) {
        known_->names.clear();
        const auto users = Load(file_);
        for (const auto& user : users.at("users")) {
            known_->names.insert(user.at("LogonName").get<std::string>());
        }
        // a missing file is read again on the next request
        known_->read = there;
        known_->inode = status.st_ino;
        known_->size = status.st_size;
        known_->changed = changed;
    }
    return known_->names.contains(logonName);
}

std::optional<std::string> StandinUsers::HashOf(const std::string& logonName,
                                                const std::string& password) const
{
    auto users = Load(file_);
    const auto* user = Find(users, logonName);
    if (user == nullptr) {
        return std::nullopt;
    }
    const std::string hash = HashFor(*user, password);
    if (user->contains("Verificateur")) {
        if (!server::VerifieSecret(user->at("Verificateur").get<std::string>(), hash)) {
            return std::nullopt;
        }
        return hash;
    }
    // a file of older stand-ins keeps the hash itself: checked once, then replaced by its verifier
    if (!user->contains("PasswordHashed") || !SameText(hash, user->at("PasswordHashed").get<std::string>())) {
        return std::nullopt;
    }
    // Find gave a read-only view, so the entry is looked up again to change it. Later calls then
    // take the verifier branch above.
    for (auto& entry : users["users"]) {
        if (entry.at("LogonName") == logonName) {
            entry.erase("PasswordHashed");
            entry["Verificateur"] = server::CalculeVerificateur(hash);
        }
    }
    Save(file_, users);
    return hash;
}

// An entry that has no verifier yet is refused here until HashOf has converted it.
bool StandinUsers::Accepts(const std::string& logonName, const std::string& passwordHashed) const
{
    const auto users = Load(file_);
    const auto* user = Find(users, logonName);
    return user != nullptr && user->contains("Verificateur") &&
           server::VerifieSecret(user->at("Verificateur").get<std::string>(), passwordHashed);
}

} // namespace ardela::standin
