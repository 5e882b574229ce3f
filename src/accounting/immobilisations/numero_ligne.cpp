/*
 * Stores a row in two writes, because the ID that becomes its number is known only once the row
 * has been added.
 */
#include "accounting/immobilisations/numero_ligne.h"

#include "data/orm/sql_rest.h"

namespace ardela::accounting {

data::TID AjouteNumeroteParID(data::TSQLRest& Rest, data::TSQLRecord& Row, std::int32_t& Numero,
                              std::int32_t Provisoire)
{
    Numero = Provisoire;
    const data::TID id = Rest.Add(Row);
    Row.ID = id;
    Numero = static_cast<std::int32_t>(id);
    Rest.Update(Row, {"Numero"});
    return id;
}

} // namespace ardela::accounting
