#include "data/model/sql_utilisateur_base.h"

#include "data/model/records_member_base.h"
#include "foundation/core/error.h"
#include "foundation/text/text_case.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace ardela::data {

ARDELA_DEFINE_PERSISTENT(TSQLAuthUser)
{
    using C = TSQLAuthUser;
    c.Add("LogonName", &C::LogonName);
    c.Add("DisplayName", &C::DisplayName);
    c.Add("PasswordHashHexa", &C::PasswordHashHexa);
    c.Add("GroupRights", &C::GroupRights);
    c.Add("Data", &C::Data);
}

ARDELA_DEFINE_PERSISTENT(TSQLUtilisateurBase)
{
    using C = TSQLUtilisateurBase;
    c.Add("SUID", &C::SUID);
    c.Add("Code", &C::Code).Size(20);
    c.Add("Connected", &C::Connected);
    c.Add("LastConnect", &C::LastConnect);
    c.Add("GroupesVKR", &C::GroupesVKR);
    c.Add("version", &C::version);
}

namespace {

constexpr std::size_t kSaltLength = 33;

std::string& PasswordSalt()
{
    static std::string salt;
    return salt;
}

bool SameGroupe(const nlohmann::json& element, const std::string& groupe)
{
    return element.is_string() &&
           foundation::Majuscule(element.get<std::string>()) == foundation::Majuscule(groupe);
}

} // namespace

void TSQLUtilisateurBase::SetPasswordSalt(const std::string& salt)
{
    if (salt.size() != kSaltLength) {
        throw foundation::Error("Le sel des mots de passe doit compter 33 caractères");
    }
    PasswordSalt() = salt;
}

std::string TSQLUtilisateurBase::ComputeHashedPassword(const std::string& aPasswordPlain,
                                                       const std::string& /*aHashSalt*/, int /*aHashRound*/)
{
    const std::string& salt = PasswordSalt();
    if (salt.empty()) {
        throw foundation::Error("Le sel des mots de passe n'est pas configuré");
    }
    const std::string text = salt + aPasswordPlain;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw foundation::Error("Erreur du calcul SHA-256");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int n = 0; n < length; ++n) {
        hex += kHex[digest[n] >> 4];
        hex += kHex[digest[n] & 0x0F];
    }
    return hex;
}

bool TSQLUtilisateurBase::CheckPlainPass(const std::string& pass) const
{
    return ComputeHashedPassword(pass) == PasswordHashHexa;
}

bool TSQLUtilisateurBase::IsInGroupe(const std::string& aSUIDGroupe) const
{
    return GroupesVKR.is_array() &&
           std::any_of(GroupesVKR.begin(), GroupesVKR.end(),
                       [&](const nlohmann::json& e) { return SameGroupe(e, aSUIDGroupe); });
}

bool TSQLUtilisateurBase::AddGroupe(const std::string& aSUIDGroupe)
{
    if (!GroupesVKR.is_array()) {
        GroupesVKR = nlohmann::json::array();
    }
    if (!IsInGroupe(aSUIDGroupe)) {
        GroupesVKR.push_back(aSUIDGroupe);
    }
    return true;
}

bool TSQLUtilisateurBase::DelGroupe(const std::string& aSUIDGroupe)
{
    if (!GroupesVKR.is_array()) {
        GroupesVKR = nlohmann::json::array();
    }
    if (!IsInGroupe(aSUIDGroupe)) {
        return true;
    }
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& element : GroupesVKR) {
        if (!SameGroupe(element, aSUIDGroupe)) {
            kept.push_back(element);
        }
    }
    const bool removed = kept.size() < GroupesVKR.size();
    GroupesVKR = std::move(kept);
    return removed;
}

std::vector<std::string> TSQLUtilisateurBase::GetGroupes()
{
    if (!GroupesVKR.is_array()) {
        GroupesVKR = nlohmann::json::array();
    }
    std::vector<std::string> groupes;
    for (const auto& element : GroupesVKR) {
        groupes.push_back(
            foundation::Majuscule(element.is_string() ? element.get<std::string>() : element.dump()));
    }
    return groupes;
}

int TSQLUtilisateurBase::CountGroupes()
{
    return static_cast<int>(GetGroupes().size());
}

} // namespace ardela::data
