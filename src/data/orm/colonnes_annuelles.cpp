/*
 * Reads and writes the yearly columns of one row, including years the class does not declare. The
 * declared columns give the last known year; a SELECT * then shows what the row really holds, and
 * every later year found there is an added one. Writing first has the base assure the column, then
 * updates that single cell.
 */
#include "data/orm/colonnes_annuelles.h"

#include "data/orm/sql_model.h"
#include "data/orm/sql_table_indexes.h"
#include "data/sql/sql_placeholders.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ardela::data {

int DerniereAnneeDeclaree(const ClassDescriptor& table)
{
    const std::string prefixe = TSQLTableIndexes::AnnuellesOf(table);
    int derniere = 0;
    if (prefixe.empty()) {
        return derniere;
    }
    for (const auto& column : TSQLRecordProperties::Of(table).Columns()) {
        derniere = std::max(derniere, TSQLTableIndexes::AnneeDeColonne(prefixe, column.Name()));
    }
    return derniere;
}

std::vector<TAnneeAjoutee> AnneesAjoutees(TSQLRest& Rest, const ClassDescriptor& table, TID ID)
{
    const std::string prefixe = TSQLTableIndexes::AnnuellesOf(table);
    std::vector<TAnneeAjoutee> annees;
    if (prefixe.empty()) {
        return annees;
    }
    const int derniere = DerniereAnneeDeclaree(table);
    // Every column of the row, those the class does not know included.
    const auto lignes =
        nlohmann::json::parse(Rest.ExecuteJson("SELECT * FROM " + TSQLRecord::SQLTableNameOf(table) +
                                               " WHERE ID=" + SqlPlaceholders::InlineInteger(ID)));
    for (const auto& ligne : lignes) {
        for (const auto& [colonne, valeur] : ligne.items()) {
            const int annee = TSQLTableIndexes::AnneeDeColonne(prefixe, colonne);
            // Strictly later: with 2024 as the last declared year, a 2025 column is kept and the
            // 2024 one is passed over, as the class already exposes it.
            if (annee > derniere) {
                // The value may arrive as a number or a Boolean; null, text and 0 give false.
                annees.push_back({annee, (valeur.is_number() && valeur != 0) || valeur == true});
            }
        }
    }
    std::sort(annees.begin(), annees.end(),
              [](const TAnneeAjoutee& a, const TAnneeAjoutee& b) { return a.Annee < b.Annee; });
    return annees;
}

void EcritAnnee(TSQLRest& Rest, const ClassDescriptor& table, TID ID, int Annee, bool Valeur)
{
    // Has to come before the UPDATE, which names the column and would fail if the table lacked it.
    Rest.AssureColonnesAnnuelles(table, Annee);
    Rest.Execute("UPDATE " + TSQLRecord::SQLTableNameOf(table) + " SET " +
                 TSQLTableIndexes::ColonneAnnuelle(TSQLTableIndexes::AnnuellesOf(table), Annee) + "=" +
                 SqlPlaceholders::InlineInteger(Valeur ? 1 : 0) +
                 " WHERE ID=" + SqlPlaceholders::InlineInteger(ID));
}

} // namespace ardela::data
