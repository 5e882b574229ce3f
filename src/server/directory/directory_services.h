#pragma once

#include "server/services/service_registry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::server {

// More attempts than this since the last accepted password lock the logon out.
inline constexpr int kTentativesPermises = 5;

// The services of the directory of bases that the login calls: the count of logon attempts
// (`SetTentativeConnexion`), the password hash (`GetHassPassword`), both served without a
// session, the user's bases (`GetDbListReq`), their mount (`MonterBDD`) and the events of the
// service's journal (`SetJetLog`).
void RegisterDirectoryServices(TServiceRegistry& registry);

// The IDs of the bases that the logon may use, in ID order: the bases, not archived, of the
// structures, not archived, of the groups, not archived, that the user is a member of; none for
// an unknown, inactive or archived user.
std::vector<data::TID> BasesAutorisees(data::TSQLRest& annuaire, const std::string& logonName);

// Whether the hash is that of the logon's row of the base's user table, compared in constant
// time, and the logon is not locked out; an accepted logon starts its count again. For a server
// that checks its logins itself (the stand-in).
bool AccepteConnexion(data::TSQLRestLocal& base, const std::filesystem::path& dossier,
                      const std::string& logonName, const std::string& passwordHashed);

} // namespace ardela::server
