#pragma once

// The exchange rows of the entries and of the multi-line entries, as the personal-data
// portability files write and read them: an entry goes with the person it names.

#include "data/model/records_accounting.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace ardela::members {

using data::TID;

class TTableSaisie {
public:
    // The entry's exchange object; empty when there is no such row.
    static std::string GetTzJson(data::TSQLRest& Rest, TID ID);
    // Appends the exchange lines of the entry's person (its family first) and a line "," when the
    // entry names a person, then the entry's exchange object.
    static void GetTzJson(data::TSQLRest& Rest, std::vector<std::string>& Lines, TID ID);
    // Adds the row of an exchange object's `Valeur`, its number its new ID; its multi-line header
    // `Ventilation` and its person `Adherent` when they are 0 or more; with
    // `ForceAnneeExerciceCourant` above 0, its operation day moved to that year (29 February to
    // the 28th) and its fiscal year that one (a row without operation day keeps its year). Answers the new
    // ID.
    static TID AddFromTzJson(data::TSQLRest& Rest, const nlohmann::ordered_json& Json, TID Ventilation,
                             TID Adherent, int ForceAnneeExerciceCourant);
};

class TTableMultiligne {
public:
    static std::string GetTzJson(data::TSQLRest& Rest, TID ID);
    // Appends the header's exchange object followed by ",", then the lines of each of its entry
    // rows, a "," ending the lines of every row but the last.
    static void GetTzJson(data::TSQLRest& Rest, std::vector<std::string>& Lines, TID ID);
    static TID AddFromTzJson(data::TSQLRest& Rest, const nlohmann::ordered_json& Json);
};

} // namespace ardela::members
