/*
 * Maps user accounts to their columns, hashes and checks passwords, keeps group membership in a
 * JSON array and stores screen preferences as JSON. SetPasswordSalt must run before a password is
 * hashed, because hashing reads one salt shared by the whole process and throws while it is empty.
 * Adding or removing a group changes the object in memory only, whereas SetParams and
 * InfoRecopieSave write their columns to the base. The two preference structures reach their
 * columns through the property traits at the end, and reading them tolerates absent or mistyped
 * members.
 */
#include "data/model/sql_utilisateur_base.h"

#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/errors/error.h"
#include "foundation/text/text_case.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>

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
    c.Add("InfoRecopie_Virement", &C::InfoRecopie_Virement);
    c.Add("InfoRecopie_Recette", &C::InfoRecopie_Recette);
    c.Add("InfoRecopie_Depense", &C::InfoRecopie_Depense);
    c.Add("InfoRecopie_Multiligne", &C::InfoRecopie_Multiligne);
    c.Add("InfoRecopie_MultiligneEdit", &C::InfoRecopie_MultiligneEdit);
    c.Add("NomFichierSignature", &C::NomFichierSignature);
    c.Add("TexteSignatureCourriel", &C::TexteSignatureCourriel);
    c.Add("ListeAliasValide", &C::ListeAliasValide);
    c.Add("Params", &C::Params);
}

namespace {

constexpr std::size_t kSaltLength = 33;

// A static inside the function is created on first use, so it does not depend on the order in
// which other static objects are initialised. No lock guards the string: set it before other
// threads hash passwords.
std::string& PasswordSalt()
{
    static std::string salt;
    return salt;
}

// Both sides are put in upper case, so "compta" and "COMPTA" are the same group. An element that
// is not a string matches no group.
bool SameGroupe(const nlohmann::json& element, const std::string& groupe)
{
    return element.is_string() &&
           foundation::Majuscule(element.get<std::string>()) == foundation::Majuscule(groupe);
}

// The members of the copy-forward record, in order.
constexpr std::array<std::pair<const char*, bool TInfoComptableCopy::*>, 14> kInfoRecopieMembres{{
    {"Poste", &TInfoComptableCopy::Poste},
    {"Pointer", &TInfoComptableCopy::Pointer},
    {"PointerDateValeur", &TInfoComptableCopy::PointerDateValeur},
    {"AutoPointerDateValeur", &TInfoComptableCopy::AutoPointerDateValeur},
    {"Tresorerie", &TInfoComptableCopy::Tresorerie},
    {"DateValeur", &TInfoComptableCopy::DateValeur},
    {"DateOperation", &TInfoComptableCopy::DateOperation},
    {"Analytique", &TInfoComptableCopy::Analytique},
    {"Montant", &TInfoComptableCopy::Montant},
    {"Libelle", &TInfoComptableCopy::Libelle},
    {"InfoComp", &TInfoComptableCopy::InfoComp},
    {"Verouille", &TInfoComptableCopy::Verouille},
    {"Deverouille", &TInfoComptableCopy::Deverouille},
    {"NatureFormeDon", &TInfoComptableCopy::NatureFormeDon},
}};

// Fills the field only when the member exists with a fitting type; otherwise the field keeps the
// value it had. Old or damaged preferences therefore load as far as they can, without an
// exception.
template <typename T>
void ReadMember(const nlohmann::json& document, const char* name, T& field)
{
    const auto found = document.find(name);
    if (found == document.end()) {
        return;
    }
    if constexpr (std::is_same_v<T, bool>) {
        if (found->is_boolean()) {
            field = found->template get<bool>();
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (found->is_string()) {
            field = found->template get<std::string>();
        }
    } else if (found->is_number_integer() &&
               found->template get<std::int64_t>() >= std::numeric_limits<T>::min() &&
               (found->is_number_unsigned()
                    ? found->template get<std::uint64_t>()
                    : found->template get<std::int64_t>()) <= std::numeric_limits<T>::max()) {
        // The range was tested above, so the cast loses nothing: for a std::uint32_t field
        // 4294967295 is taken, while 4294967296 leaves the field as it was.
        field = static_cast<T>(found->template get<std::int64_t>());
    }
}

} // namespace

// Starting choices for a new user; the members not set here keep the structure's own initial
// values.
TInfoComptableCopy TInfoComptableCopy::DefaultValues()
{
    TInfoComptableCopy copy;
    copy.Poste = true;
    copy.Tresorerie = true;
    copy.DateOperation = true;
    copy.Analytique = true;
    copy.Libelle = true;
    copy.Verouille = true;
    return copy;
}

nlohmann::json TInfoComptableCopy::ToJson() const
{
    nlohmann::json document = nlohmann::json::object();
    // Writing and reading walk the same table, so a new member needs one more entry there, with
    // the array's size raised to match, and both directions follow.
    for (const auto& [name, member] : kInfoRecopieMembres) {
        document[name] = this->*member;
    }
    return document;
}

TInfoComptableCopy TInfoComptableCopy::FromJson(const nlohmann::json& document)
{
    // The starting point is the structure's initial values, not DefaultValues(): a document that
    // is not an object, or lacks a member, does not switch on the choices made there.
    TInfoComptableCopy copy;
    if (document.is_object()) {
        for (const auto& [name, member] : kInfoRecopieMembres) {
            ReadMember(document, name, copy.*member);
        }
    }
    return copy;
}

nlohmann::json TInfoUtilisateur::ToJson() const
{
    // These names must stay the same as those read in FromJson; a name changed on one side only
    // makes the stored preference fall back to its initial value.
    return {{"Ecriture_AfficheNPlus1", Ecriture_AfficheNPlus1},
            {"Ecriture_AfficheNMoins2", Ecriture_AfficheNMoins2},
            {"Ecriture_AfficheNMoins1", Ecriture_AfficheNMoins1},
            {"EcranTableauType", EcranTableauType},
            {"EcranTableauRepertoire", EcranTableauRepertoire},
            {"EcranTableauFichier", EcranTableauFichier},
            {"CouleurRGPDNominative", CouleurRGPDNominative},
            {"CouleurRGPDObligatoire", CouleurRGPDObligatoire},
            {"CouleurRGPDNominativeObligatoire", CouleurRGPDNominativeObligatoire},
            {"DernierAffichageMessageRGPD", DernierAffichageMessageRGPD.Value()}};
}

bool operator==(const TInfoUtilisateur& a, const TInfoUtilisateur& b)
{
    // Comparing the JSON forms means that a field left out of ToJson would not count as a
    // difference.
    return a.ToJson() == b.ToJson();
}

TInfoUtilisateur TInfoUtilisateur::FromJson(const nlohmann::json& document)
{
    TInfoUtilisateur info;
    if (!document.is_object()) {
        return info;
    }
    ReadMember(document, "Ecriture_AfficheNPlus1", info.Ecriture_AfficheNPlus1);
    ReadMember(document, "Ecriture_AfficheNMoins2", info.Ecriture_AfficheNMoins2);
    ReadMember(document, "Ecriture_AfficheNMoins1", info.Ecriture_AfficheNMoins1);
    ReadMember(document, "EcranTableauType", info.EcranTableauType);
    ReadMember(document, "EcranTableauRepertoire", info.EcranTableauRepertoire);
    ReadMember(document, "EcranTableauFichier", info.EcranTableauFichier);
    ReadMember(document, "CouleurRGPDNominative", info.CouleurRGPDNominative);
    ReadMember(document, "CouleurRGPDObligatoire", info.CouleurRGPDObligatoire);
    ReadMember(document, "CouleurRGPDNominativeObligatoire", info.CouleurRGPDNominativeObligatoire);
    // ReadMember has no case for dates, so this one is rebuilt here from its number; whole and
    // fractional numbers are both accepted.
    if (const auto found = document.find("DernierAffichageMessageRGPD");
        found != document.end() && found->is_number()) {
        info.DernierAffichageMessageRGPD = foundation::TDateTime(found->get<double>());
    }
    return info;
}

void TSQLUtilisateurBase::InitDefaultValues()
{
    for (auto ecran : {ListeEcran::LE_Multiligne, ListeEcran::LE_Recette, ListeEcran::LE_Depense,
                       ListeEcran::LE_Virement, ListeEcran::LE_MultiligneEdit}) {
        SetInfoRecopie(ecran, TInfoComptableCopy::DefaultValues());
    }
}

// Returns a reference into this record, so SetInfoRecopie can assign through it and a caller's
// change acts on the record directly. The reference must not outlive the record.
TInfoComptableCopy& TSQLUtilisateurBase::GetInfoRecopie(ListeEcran aEcran)
{
    switch (aEcran) {
    case ListeEcran::LE_Multiligne:
        return InfoRecopie_Multiligne;
    case ListeEcran::LE_Recette:
        return InfoRecopie_Recette;
    case ListeEcran::LE_Depense:
        return InfoRecopie_Depense;
    case ListeEcran::LE_Virement:
        return InfoRecopie_Virement;
    case ListeEcran::LE_MultiligneEdit:
        // Leaves the switch for the return below, which also gives a result for a value outside
        // the listed screens.
        break;
    }
    return InfoRecopie_MultiligneEdit;
}

void TSQLUtilisateurBase::SetInfoRecopie(ListeEcran aEcran, const TInfoComptableCopy& aValue)
{
    GetInfoRecopie(aEcran) = aValue;
}

void TSQLUtilisateurBase::InfoRecopieSave(TSQLRest& aRest)
{
    // Only the five copy-forward columns are written; other changes pending in this object stay
    // unsaved.
    aRest.Update(*this, {"InfoRecopie_Virement", "InfoRecopie_Recette", "InfoRecopie_Depense",
                         "InfoRecopie_Multiligne", "InfoRecopie_MultiligneEdit"});
}

void TSQLUtilisateurBase::SetParams(TSQLRest& aRest, const TInfoUtilisateur& aParams)
{
    // The record takes the new preferences first, since the update reads the column from it.
    Params = aParams;
    aRest.Update(*this, {"Params"});
}

void TSQLUtilisateurBase::GetCouleursRGPDUtilisateur(const TSQLUtilisateurBase* user,
                                                     std::uint32_t& Nominative, std::uint32_t& Obligatoire,
                                                     std::uint32_t& NominativeObligatoire)
{
    // Without a user the preferences are freshly built, so the choices below start from their
    // initial values.
    const TInfoUtilisateur info = user != nullptr ? user->Params : TInfoUtilisateur();
    // Zero stands for "no colour chosen": a stored 0 gives 0xD2DBC4, while 0x112233 is returned as
    // it is. Black, as 0, therefore cannot be chosen; the other two colours follow the same rule.
    Nominative = info.CouleurRGPDNominative != 0 ? info.CouleurRGPDNominative : 0xD2DBC4;
    Obligatoire = info.CouleurRGPDObligatoire != 0 ? info.CouleurRGPDObligatoire : 0xDAC3DF;
    NominativeObligatoire =
        info.CouleurRGPDNominativeObligatoire != 0 ? info.CouleurRGPDNominativeObligatoire : 0x8F8FDA;
}

void TSQLUtilisateurBase::SetPasswordSalt(const std::string& salt)
{
    // The length is counted in bytes, so a character that UTF-8 writes on two bytes counts twice.
    // A refused salt leaves the previous one in place.
    if (salt.size() != kSaltLength) {
        throw foundation::Error("Le sel des mots de passe doit compter 33 caractères");
    }
    PasswordSalt() = salt;
}

const std::string& TSQLUtilisateurBase::GetPasswordSalt()
{
    const std::string& salt = PasswordSalt();
    // Stopping here keeps a missing configuration from producing hashes that would match none of
    // those computed with the configured salt.
    if (salt.empty()) {
        throw foundation::Error("Le sel des mots de passe n'est pas configuré");
    }
    return salt;
}

// The digest covers the configured salt followed by the password; the two unnamed parameters have
// no effect on it. Changing the salt makes the hashes stored under the former one stop matching.
std::string TSQLUtilisateurBase::ComputeHashedPassword(const std::string& aPasswordPlain,
                                                       const std::string& /*aHashSalt*/, int /*aHashRound*/)
{
    const std::string& salt = GetPasswordSalt();
    const std::string text = salt + aPasswordPlain;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw foundation::Error("Erreur du calcul SHA-256");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Two digits per byte: the 32 bytes of SHA-256 give 64 characters.
    hex.reserve(2 * length);
    for (unsigned int n = 0; n < length; ++n) {
        // The high half of the byte comes first, so 0xA7 is written "a7".
        hex += kHex[digest[n] >> 4];
        hex += kHex[digest[n] & 0x0F];
    }
    return hex;
}

bool TSQLUtilisateurBase::CheckPlainPass(const std::string& pass) const
{
    // The texts are compared exactly, so the stored hash has to be in lower case, as
    // ComputeHashedPassword writes it.
    return ComputeHashedPassword(pass) == PasswordHashHexa;
}

bool TSQLUtilisateurBase::IsInGroupe(const std::string& aSUIDGroupe) const
{
    // A column that holds no array means no groups; it is left as it is, since this method is
    // const.
    return GroupesVKR.Document().is_array() &&
           std::any_of(GroupesVKR.Document().begin(), GroupesVKR.Document().end(),
                       [&](const nlohmann::json& e) { return SameGroupe(e, aSUIDGroupe); });
}

bool TSQLUtilisateurBase::AddGroupe(const std::string& aSUIDGroupe)
{
    // Whatever is not an array, such as null in a fresh record, is replaced by an empty one so
    // that push_back works.
    if (!GroupesVKR.Document().is_array()) {
        GroupesVKR.Document() = nlohmann::json::array();
    }
    // A group already present in another case is not added again, and the answer is true either
    // way.
    if (!IsInGroupe(aSUIDGroupe)) {
        GroupesVKR.Document().push_back(aSUIDGroupe);
    }
    return true;
}

bool TSQLUtilisateurBase::DelGroupe(const std::string& aSUIDGroupe)
{
    if (!GroupesVKR.Document().is_array()) {
        GroupesVKR.Document() = nlohmann::json::array();
    }
    if (!IsInGroupe(aSUIDGroupe)) {
        // Being absent already counts as success, so removing the same group twice is harmless.
        return true;
    }
    // The array is rebuilt without the group, which removes all its spellings at once: taking "a"
    // out of ["a","B","A"] leaves ["B"]. Elements that are not strings are kept.
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& element : GroupesVKR.Document()) {
        if (!SameGroupe(element, aSUIDGroupe)) {
            kept.push_back(element);
        }
    }
    const bool removed = kept.size() < GroupesVKR.Document().size();
    GroupesVKR.Document() = std::move(kept);
    return removed;
}

std::vector<std::string> TSQLUtilisateurBase::GetGroupes()
{
    if (!GroupesVKR.Document().is_array()) {
        GroupesVKR.Document() = nlohmann::json::array();
    }
    std::vector<std::string> groupes;
    for (const auto& element : GroupesVKR.Document()) {
        // An element that is not a string is given as its JSON text, so the number 12 becomes "12"
        // and the list has as many entries as the array.
        groupes.push_back(
            foundation::Majuscule(element.is_string() ? element.get<std::string>() : element.dump()));
    }
    return groupes;
}

int TSQLUtilisateurBase::CountGroupes()
{
    // Counts the array's elements, duplicates included. Like GetGroupes, it may replace a column
    // that holds no array by an empty one.
    return static_cast<int>(GetGroupes().size());
}

void TSQLUtilisateurBase::EffaceUtilisateur(TSQLRest& Rest, const std::string& SUIDUtilisateur)
{
    TSQLUtilisateurBase user;
    // The row is looked up only to learn its ID; an unknown SUID deletes nothing and raises no
    // error here.
    if (Rest.Retrieve("SUID=?", {SUIDUtilisateur}, user)) {
        EffaceUtilisateur(Rest, user.ID);
    }
}

void TSQLUtilisateurBase::EffaceUtilisateur(TSQLRest& Rest, TID IDUtilisateur)
{
    Rest.Delete(StaticClass(), IDUtilisateur);
}

} // namespace ardela::data

namespace ardela::foundation {

Value PropertyTraits<data::TInfoComptableCopy>::ToValue(const data::TInfoComptableCopy& v)
{
    // The structure is stored as a JSON column, using the conversion that already exists for JSON.
    return PropertyTraits<nlohmann::json>::ToValue(v.ToJson());
}

data::TInfoComptableCopy PropertyTraits<data::TInfoComptableCopy>::FromValue(const Value& v)
{
    // FromJson accepts any document, so a column that holds no object gives the initial values
    // instead of an error.
    return data::TInfoComptableCopy::FromJson(PropertyTraits<nlohmann::json>::FromValue(v));
}

Value PropertyTraits<data::TInfoUtilisateur>::ToValue(const data::TInfoUtilisateur& v)
{
    return PropertyTraits<nlohmann::json>::ToValue(v.ToJson());
}

data::TInfoUtilisateur PropertyTraits<data::TInfoUtilisateur>::FromValue(const Value& v)
{
    // As above, members that are absent or of the wrong type keep their initial values when the
    // row is loaded.
    return data::TInfoUtilisateur::FromJson(PropertyTraits<nlohmann::json>::FromValue(v));
}

} // namespace ardela::foundation
