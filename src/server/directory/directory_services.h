#pragma once

#include "foundation/core/date_time.h"
#include "server/dispatch/service_registry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ardela::data {
class TSQLRest;
}

namespace ardela::server {

// More refused logins than this since the last accepted one lock the logon out, for a time
// after the last of them (or until an administrator lifts the lock).
inline constexpr int kTentativesPermises = 5;
inline constexpr double kDureeBlocage = 15.0 / (24 * 60); // days: 15 minutes

// The services of the directory of bases that the login calls: the count of logon attempts
// (`SetTentativeConnexion`), the password hash (`GetHassPassword`), both served without a
// session, the user's bases (`GetDbListReq`), their mount (`MonterBDD`) and the events of the
// service's journal (`SetJetLog`).
void RegisterDirectoryServices(TServiceRegistry& registry);

// The IDs of the bases that the logon may use, in ID order: the bases, not archived, of the
// structures, not archived, of the groups, not archived, that the user is a member of; none for
// an unknown, inactive or archived user.
std::vector<data::TID> BasesAutorisees(data::TSQLRest& annuaire, const std::string& logonName);

// Whether the value that the login carries is the credential of a logon of the base's user table
// and the logon is not locked out, checked against the server's verifier of the logon (a value
// read from a base is none); an accepted login starts the count again, a refused one counts.
// For a server that checks its logins itself (the stand-in).
bool AccepteConnexion(data::TSQLRestLocal& base, const std::filesystem::path& dossier,
                      const std::string& logonName, const std::string& passwordHashed);

// The lock of the logon: more refused logins than allowed, the last less than kDureeBlocage ago.
bool EstBloque(const std::filesystem::path& dossier, const std::string& logonName);
// Counts one refused login of the logon (and copies the count into its directory row when the
// base is the directory); answers the count.
int CompteRefus(data::TSQLRestLocal& base, const std::filesystem::path& dossier,
                const std::string& logonName);
// What an administrator of the server does for a locked-out logon: the count starts again.
void LeveBlocage(const std::filesystem::path& dossier, const std::string& logonName);
// Gives the logon the password: the server's verifier of its login value is made, the lock lifted.
void EnregistreMotDePasse(const std::filesystem::path& dossier, const std::string& logonName,
                          const std::string& password);

// The recovery code of a logon of the local server: a new one (drawn from the system's
// generator, 100 bits in five groups of four letters and digits) replaces the old one and is
// answered to be shown once; the server keeps only its verifier.
std::string NouveauCodeSecours(const std::filesystem::path& dossier, const std::string& logonName);
// Gives the logon the password when the code (letter case, blanks and dashes aside) is its
// recovery code; false and nothing changed otherwise.
bool RecupereAvecCodeSecours(const std::filesystem::path& dossier, const std::string& logonName,
                             const std::string& code, const std::string& password);

} // namespace ardela::server
