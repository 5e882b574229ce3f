#pragma once

#include "data/orm/sql_record.h"
#include "foundation/descriptors/property_traits.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ardela::data {

class TSQLAuthGroup;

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
    nlohmann::json GroupesVKR; // the identifiers of the user's groups, as a JSON array
    foundation::TRecordVersion version;
};

} // namespace ardela::data
