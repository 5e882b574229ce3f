#pragma once

#include "data/model/sql_droits_secteur.h"

#include <functional>
#include <string>

namespace ardela::data {
class TSQLRest;
}
namespace ardela::session {
class TBase;
}

// The rows that the tests of an open base write into a member base before they open it: its
// users, sectors, fiscal years and the users' rights in the sectors. Each builder writes one row
// through the store and answers its ID.
namespace ardela::testing {

// The SUID of the tests' user, unless a test needs a second one.
inline constexpr const char* kTestSuid = "2C0FFEE000000001";

data::TID AddUser(data::TSQLRest& base, const std::string& logon, const std::string& suid = kTestSuid);
data::TID AddSector(data::TSQLRest& base, const std::string& nom = "Unique");
// The fiscal year of a calendar year, from 1 January to 31 December.
data::TID AddFiscalYear(data::TSQLRest& base, int annee);

struct Rights {
    data::TDroitsFichier Fichier{};
    data::TDroitsCompta Compta{};
    data::TDroitsAdmin Admin{};
};
data::TID AddRights(data::TSQLRest& base, data::TID secteur, const Rights& droits,
                    const std::string& suid = kTestSuid);

// The base of one user: the user, the sector "Unique" and the user's rights in it.
void AddMemberBaseUser(data::TSQLRest& base, const std::string& logon, const Rights& droits = {},
                       const std::string& suid = kTestSuid);

// Changes the user's rights in their sector, then has the open base's context read them again.
void ChangeRights(data::TSQLRest& base, session::TBase& ouverte,
                  const std::function<void(data::TSQLDroitsSecteur&)>& change,
                  const std::string& suid = kTestSuid);

} // namespace ardela::testing
