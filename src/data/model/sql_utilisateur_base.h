#pragma once

#include "data/orm/sql_record.h"
#include "foundation/descriptors/property_traits.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace ardela::data {

class TSQLAuthGroup;
class TSQLRest;

// Whether each field of an entry screen carries its value over to the next entry.
struct TInfoComptableCopy {
    bool Poste = false;
    bool Pointer = false;
    bool PointerDateValeur = false;
    bool AutoPointerDateValeur = false;
    bool Tresorerie = false;
    bool DateValeur = false;
    bool DateOperation = false;
    bool Analytique = false;
    bool Montant = false;
    bool Libelle = false;
    bool InfoComp = false;
    bool Verouille = false;
    bool Deverouille = false;
    bool NatureFormeDon = false;

    static TInfoComptableCopy DefaultValues();
    nlohmann::json ToJson() const;
    // Members absent or of another type keep their value.
    static TInfoComptableCopy FromJson(const nlohmann::json& document);
    friend bool operator==(const TInfoComptableCopy&, const TInfoComptableCopy&) = default;
};

// The personal settings of a user.
struct TInfoUtilisateur {
    bool Ecriture_AfficheNPlus1 = false;
    bool Ecriture_AfficheNMoins2 = false;
    bool Ecriture_AfficheNMoins1 = false;
    std::int64_t EcranTableauType = 0;
    std::string EcranTableauRepertoire;
    std::string EcranTableauFichier;
    std::uint32_t CouleurRGPDNominative = 0; // Windows colour 0x00BBGGRR, 0 = not chosen
    std::uint32_t CouleurRGPDObligatoire = 0;
    std::uint32_t CouleurRGPDNominativeObligatoire = 0;
    foundation::TDateTime DernierAffichageMessageRGPD;

    nlohmann::json ToJson() const;
    static TInfoUtilisateur FromJson(const nlohmann::json& document);
    friend bool operator==(const TInfoUtilisateur& a, const TInfoUtilisateur& b);
};

// The entry screens with copy-forward settings.
enum class ListeEcran { LE_Multiligne, LE_Recette, LE_Depense, LE_Virement, LE_MultiligneEdit };

} // namespace ardela::data

namespace ardela::foundation {

// Both records are kept as JSON documents in their columns.
template <>
struct PropertyTraits<data::TInfoComptableCopy> {
    static constexpr PropertyType kType = PropertyType::Variant;
    static Value ToValue(const data::TInfoComptableCopy& v);
    static data::TInfoComptableCopy FromValue(const Value& v);
};

template <>
struct PropertyTraits<data::TInfoUtilisateur> {
    static constexpr PropertyType kType = PropertyType::Variant;
    static Value ToValue(const data::TInfoUtilisateur& v);
    static data::TInfoUtilisateur FromValue(const Value& v);
};

} // namespace ardela::foundation

namespace ardela::data {

// The ORM's authentication users: one row per logon.
class TSQLAuthUser : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLAuthUser, TSQLRecord)

public:
    std::string LogonName; // the user's e-mail address, unique
    std::string DisplayName;
    std::string PasswordHashHexa;
    foundation::RecordId<TSQLAuthGroup> GroupRights;
    foundation::TSQLRawBlob Data; // the saved user context
};

// The users of a member base. The copy-forward settings, the mail signature and the personal
// settings come with the screens that use them.
class TSQLUtilisateurBase : public TSQLAuthUser {
    ARDELA_PERSISTENT(TSQLUtilisateurBase, TSQLAuthUser)

public:
    // The 33-character salt put before every password, shared with the application server.
    // Process-wide; hashing raises until it is set.
    static void SetPasswordSalt(const std::string& salt);
    // The salt set; raises until then.
    static const std::string& GetPasswordSalt();
    // The lower-case hex SHA-256 of the salt followed by the password; the ORM's own salt and
    // rounds are not used.
    static std::string ComputeHashedPassword(const std::string& aPasswordPlain,
                                             const std::string& aHashSalt = {}, int aHashRound = 0);
    bool CheckPlainPass(const std::string& pass) const;

    // The group list; identifiers compare without regard to letter case, whole elements only.
    bool AddGroupe(const std::string& aSUIDGroupe);
    bool DelGroupe(const std::string& aSUIDGroupe);
    bool IsInGroupe(const std::string& aSUIDGroupe) const;
    // The identifiers in list order, upper-cased.
    std::vector<std::string> GetGroupes();
    int CountGroupes();

    std::string SUID; // the key of rights rows and journals
    std::string Code;
    bool Connected = false;
    foundation::TNullableDateTime LastConnect;
    foundation::JsonValue GroupesVKR; // the identifiers of the user's groups, as a JSON array
    foundation::TRecordVersion version;
    TInfoComptableCopy InfoRecopie_Virement;
    TInfoComptableCopy InfoRecopie_Recette;
    TInfoComptableCopy InfoRecopie_Depense;
    TInfoComptableCopy InfoRecopie_Multiligne;
    TInfoComptableCopy InfoRecopie_MultiligneEdit;
    std::string NomFichierSignature;
    std::string TexteSignatureCourriel;
    std::string ListeAliasValide;
    // Written only through SetParams.
    TInfoUtilisateur Params;

    void InitDefaultValues();
    TInfoComptableCopy& GetInfoRecopie(ListeEcran aEcran);
    void SetInfoRecopie(ListeEcran aEcran, const TInfoComptableCopy& aValue);
    // Writes the five copy-forward columns of the row, and nothing else.
    void InfoRecopieSave(TSQLRest& aRest);
    // Replaces the settings and writes that column of the row, and nothing else.
    void SetParams(TSQLRest& aRest, const TInfoUtilisateur& aParams);
    // Reads the row again into this copy: the session holds its user's row for long, and a write
    // of some of its columns from a copy older than another save of the row is refused.
    void Recharge(TSQLRest& aRest);
    // The three GDPR display colours; a colour never chosen gives its default.
    static void GetCouleursRGPDUtilisateur(const TSQLUtilisateurBase* user, std::uint32_t& Nominative,
                                           std::uint32_t& Obligatoire, std::uint32_t& NominativeObligatoire);
    // Deletes the user and, through the store's cascade, every row whose
    // CascadeId<TSQLUtilisateurBase> column names him. An unknown SUID deletes nothing.
    static void EffaceUtilisateur(TSQLRest& Rest, const std::string& SUIDUtilisateur);
    static void EffaceUtilisateur(TSQLRest& Rest, TID IDUtilisateur);
};

} // namespace ardela::data
