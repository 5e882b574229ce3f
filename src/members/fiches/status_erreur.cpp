/*
 * Rates persons and families by how long ago their retention ended and stores the result together
 * with the worst logged error. StatusConservation rates one date in memory, while
 * MetAJourStatusErreur applies the same limits in SQL to one row or a whole table. The two must be
 * changed together.
 */
#include "members/fiches/status_erreur.h"

#include "data/connection/qd_connection.h"
#include "data/orm/sql_model.h"

namespace ardela::members {

using foundation::TDateTime;
using foundation::TNiveauErreur;
using foundation::Value;

namespace {

constexpr int kMoisAvertissement = 6;

} // namespace

TNiveauErreur StatusConservation(std::optional<TDateTime> DateFinConservation, TDateTime Maintenant)
{
    // With Maintenant on 15 July the limit is 15 January: an end on 14 January is an error, one on
    // 1 March a warning, and one at Maintenant or later gives neNone.
    if (!DateFinConservation || DateFinConservation->IsNoDate() ||
        *DateFinConservation < foundation::IncMonth(Maintenant, -kMoisAvertissement)) {
        return TNiveauErreur::neError;
    }
    return *DateFinConservation < Maintenant ? TNiveauErreur::neWarning : TNiveauErreur::neNone;
}

void MetAJourStatusErreur(data::TQDConnection& Connection, const foundation::ClassDescriptor& Table,
                          data::TID ID, TDateTime Maintenant)
{
    const std::string table = data::TSQLRecordProperties::Of(Table).SQLTableName();
    const std::string log =
        data::TSQLRecordProperties::Of(data::TSQLLogFichier::StaticClass()).SQLTableName();
    // SQLite's two-argument max is NULL as soon as one side is, so the coalesce to 0 keeps the
    // retention status of rows without log entries.
    std::string sql =
        "UPDATE " + table +
        " SET StatusErreur=max(CASE WHEN coalesce(DateFinConservation,'')='' OR "
        "DateFinConservation<:avant THEN 3 WHEN DateFinConservation<:maintenant THEN 2 ELSE 0 END, "
        "coalesce((SELECT max(L.StatusErreur) FROM " +
        log + " L WHERE (L.TableReference=:table) and (L.IDReference=" + table + ".ID)),0))";
    std::vector<Value> params{
        Value(foundation::DateTimeToISO8601(foundation::IncMonth(Maintenant, -kMoisAvertissement))),
        Value(foundation::DateTimeToISO8601(Maintenant)), Value(table)};
    if (ID != 0) {
        sql += " WHERE ID=:id";
        // Goes last, matching the place of :id in the statement.
        params.emplace_back(ID);
    }
    Connection.ExecSQL(sql, params);
}

} // namespace ardela::members
