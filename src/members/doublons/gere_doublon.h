#pragma once

// The search for rows that a new person or family may duplicate, and the question put to the
// user about them.

#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"

#include <string>
#include <vector>

namespace ardela::members {

using data::TID;

class TGereDoublon {
public:
    // The lines of the candidates' list: a heading per candidate, its non-blank address lines
    // indented, an empty line. Names are compared whole, ASCII case ignored; "%" and "_" are
    // characters like any other.
    static std::vector<std::string> CandidatsPersonne(data::TSQLRest& Connection, TID NumActuel,
                                                      const std::string& Prenom, const std::string& Nom);
    static std::vector<std::string> CandidatsFamille(data::TSQLRest& Connection, TID NumActuel,
                                                     const std::string& ClasserSous,
                                                     const std::string& Intitule);
    // True when the user answers that the new row is a duplicate and cancels it; false at once
    // when there is no candidate.
    static bool ExistePersonne(data::TSQLRest& Connection, TID NumActuel, const std::string& Prenom,
                               const std::string& Nom);
    static bool ExisteFamille(data::TSQLRest& Connection, TID NumActuel, const std::string& ClasserSous,
                              const std::string& Intitule);
};

} // namespace ardela::members
