#pragma once

// The two steps that every table's exchange rows share: the exchange object of a row read by
// its ID, and the row added from an exchange object's `Valeur` under a number of its own.

#include "data/orm/sql_rest.h"

#include <nlohmann/json.hpp>

#include <string>

namespace ardela::members {

// The exchange object of the row of that ID; empty when there is no such row.
template <class T>
std::string ExchangeOf(data::TSQLRest& Rest, data::TID ID)
{
    T row;
    return Rest.Retrieve(ID, row) ? row.GetTzJson() : std::string();
}

// Adds the row of the values as a new row and makes its number its ID, also where no trigger of
// the base does it; the number is written back by the caller with what else it changes.
template <class T>
T AddRow(data::TSQLRest& Rest, const nlohmann::ordered_json& Json)
{
    T row;
    row.FromJson(Json);
    row.ID = 0;
    Rest.Add(row);
    row.Numero = row.ID;
    return row;
}

} // namespace ardela::members
