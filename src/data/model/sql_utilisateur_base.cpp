#include "data/model/sql_utilisateur_base.h"

#include "data/model/records_member_base.h"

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

} // namespace ardela::data
