#pragma once

#include "data/model/sql_droits_secteur.h"

#include <functional>
#include <memory>
#include <string>

namespace ardela::data {
class TSQLExercices;
class TSQLRest;
class TSQLRestLocal;
} // namespace ardela::data
namespace ardela::session {
class TBase;
}

// The member bases that the tests of an open base make, and the rows they write into them before
// they open them: its users, sectors, fiscal years and the users' rights in the sectors. Each row
// builder writes one row through the store and answers its ID.
namespace ardela::testing {

// A local member base of that file, on the model of the base `nom`, its tables made.
std::unique_ptr<data::TSQLRestLocal> CreateMemberBase(const std::string& chemin, const std::string& nom);

// The SUID of the tests' user, unless a test needs a second one.
inline constexpr const char* kTestSuid = "2C0FFEE000000001";

data::TID AddUser(data::TSQLRest& base, const std::string& logon, const std::string& suid = kTestSuid);
data::TID AddSector(data::TSQLRest& base, const std::string& nom = "Unique");
// The fiscal year of a calendar year, from 1 January to 31 December; with its defaults, the year
// as a new fiscal year is made (its label, its closing, the folders of its pieces), which the
// test may complete before it is written.
data::TID AddFiscalYear(data::TSQLRest& base, int annee);
data::TID AddDefaultFiscalYear(data::TSQLRest& base, int annee,
                               const std::function<void(data::TSQLExercices&)>& complete = {});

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
