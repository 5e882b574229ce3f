#pragma once

#include "data/orm/sql_record.h"
#include "foundation/descriptors/property_traits.h"

#include <nlohmann/json.hpp>

#include <string>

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
    std::string SUID; // the key of rights rows and journals
    std::string Code;
    bool Connected = false;
    foundation::TNullableDateTime LastConnect;
    nlohmann::json GroupesVKR; // the identifiers of the user's groups, as a JSON array
    foundation::TRecordVersion version;
};

} // namespace ardela::data
