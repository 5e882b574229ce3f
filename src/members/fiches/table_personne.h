#pragma once

// The class operations of the person and family tables: exchange rows, ages, receipt status and
// the copy of the family address.

#include "data/model/records_member_base.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace ardela::data {
class TQDConnection;
class TSQLRest;
} // namespace ardela::data

namespace ardela::members {

using data::TID;

// The age in whole years on `aujourdhui`: a birthday on that day counts as reached, one of
// 29 February in a year without it only on 1 March. None without a birth date.
std::optional<std::int64_t> AgeAu(std::optional<foundation::TDateTime> naissance,
                                  foundation::TDateTime aujourdhui);

class TTablePersonne {
public:
    // The person's exchange object; empty when there is no such row.
    static std::string GetTzJson(data::TSQLRest& Rest, TID ID);
    // Appends the family's exchange object and a line "," when the person has a family, then the
    // person's.
    static void GetTzJson(data::TSQLRest& Rest, std::vector<std::string>& Lines, TID ID);
    // Adds the row of an exchange object's `Valeur`; its number is its new ID, its family
    // `Famille` when that is 0 or more. Answers the new ID.
    static TID AddFromTzJson(data::TSQLRest& Rest, const nlohmann::ordered_json& Json, TID Famille);
    // The address, telephone, fax and sector of the person's family; nothing when it is missing.
    static void RecopieAdresseFamille(data::TSQLRest& Rest, data::TSQLPersonne& Personne);
    // Completes a person before it is saved: creation stamps, receipt flag, age (none above 119
    // or with a death date), family address.
    static void Valider(data::TSQLRest& Rest, data::TSQLPersonne& Personne, foundation::TDateTime Maintenant);
    // Every person's age on `Aujourdhui`, the local day of the program (SQLite's own day is UTC);
    // none from 119 years or with a death date.
    static void UpdateAge(data::TQDConnection& Connection, foundation::TDateTime Aujourdhui);
};

class TTableFamille {
public:
    // The family's exchange object; empty when there is no such row.
    static std::string GetTzJson(data::TSQLRest& Rest, TID ID);
    // Adds the row of an exchange object's `Valeur`; its number is its new ID. Answers that ID.
    static TID AddFromTzJson(data::TSQLRest& Rest, const nlohmann::ordered_json& Json);
    // How the persons of the family row that an UPDATE of the family table writes are
    // receipted, from their receipt flags: an SQL expression (a TTypeStatusGestionCerfa ordinal).
    static const std::string& ExpressionStatusGestionCerfa();
    static void UpdateStatusGestionCerfa(data::TQDConnection& Connection, TID IdFamille);
};

} // namespace ardela::members
