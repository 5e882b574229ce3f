/*
 * Checks typed account numbers against the terminal accounts of the fiscal year's official chart
 * with a single query, and words the refusal for the first one not found. RefusComptesHorsPlan
 * passes the bare numbers to ComptesHorsPlan, then goes back to the typed list for the caption of
 * the field.
 */
#include "accounting/charts/compte_au_plan.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "data/orm/sql_record.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <set>

namespace ardela::accounting {

using foundation::Value;

std::vector<std::string> ComptesHorsPlan(session::IBaseComptable& Base,
                                         const std::vector<std::string>& Comptes)
{
    std::vector<std::string> demandes;
    for (const auto& compte : Comptes) {
        // Drops repeats but keeps the typed order, on which the choice of the first refused
        // account rests.
        if (!compte.empty() && std::find(demandes.begin(), demandes.end(), compte) == demandes.end()) {
            demandes.push_back(compte);
        }
    }
    // Nothing to look up; going on would build an IN list with no item.
    if (demandes.empty()) {
        return {};
    }
    // the year's shared chart, which the generation reads, not a user's copy of it
    std::string sql = "SELECT Numero FROM " +
                      data::TSQLRecord::SQLTableNameOf(data::TSQLPlanComptableOfficiel::StaticClass()) +
                      " WHERE (Exercice=:e) AND (CompteTerminal=:t) AND Numero IN (";
    std::vector<Value> valeurs{Value(Base.ContexteComptable().GetExerciceID()), Value(true)};
    for (std::size_t i = 0; i < demandes.size(); ++i) {
        // Numbers are bound one by one: two accounts give :c0, :c1, with their values after those
        // of :e and :t.
        sql += (i == 0 ? ":c" : ", :c") + std::to_string(i);
        valeurs.emplace_back(demandes[i]);
    }
    const auto table = Base.Connection().CreateMemory(sql + ")", valeurs);
    std::set<std::string> connus;
    for (table->First(); !table->Eof(); table->Next()) {
        connus.insert(table->FieldValue("Numero").ToTextOr(""));
    }
    std::vector<std::string> absents;
    // Walks the request, not the query result, so the typed order is kept.
    std::copy_if(demandes.begin(), demandes.end(), std::back_inserter(absents),
                 [&](const std::string& compte) { return !connus.contains(compte); });
    return absents;
}

std::optional<std::string> RefusComptesHorsPlan(session::IBaseComptable& Base,
                                                const std::vector<CompteSaisi>& Comptes)
{
    std::vector<std::string> numeros;
    for (const auto& compte : Comptes) {
        numeros.push_back(compte.Numero);
    }
    const auto absents = ComptesHorsPlan(Base, numeros);
    if (absents.empty()) {
        return std::nullopt;
    }
    // Always finds one, since the absent numbers come from this same list. If two fields hold the
    // same number, the first gives its caption.
    const auto& premier = *std::find_if(Comptes.begin(), Comptes.end(),
                                        [&](const CompteSaisi& c) { return c.Numero == absents.front(); });
    return premier.Libelle + " : le compte " + premier.Numero +
           " n'est pas un compte de détail du plan comptable de l'exercice. Choisissez un compte de la liste "
           "proposée ou créez-le dans le plan comptable ; rien n'a été enregistré.";
}

} // namespace ardela::accounting
