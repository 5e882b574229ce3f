/*
 * Saves one edited account of the official chart, together with the effects of its default flag
 * and its budget, in one transaction. The rows that lose the flag are read from the store as it
 * stands and queued in a batch, the edited account goes in last, and the batch is sent in one go.
 * The budget is written after that, because its writer may build a history row from the chart row
 * in the store.
 */
#include "accounting/valeurs/edition_compte_officiel.h"

#include "accounting/valeurs/valeur_plan.h"
#include "data/orm/scoped_transaction.h"
#include "data/orm/sql_batch.h"
#include "session/contexts/contexte_comptable.h"

namespace ardela::accounting {

namespace {

using foundation::Value;

// The rows of the table that carry the default flag and match the where-clause lose it.
template <class T>
void RetireDefaut(data::TSQLRest& Rest, data::TSQLBatch& Batch, const std::string& Where,
                  const std::vector<Value>& Valeurs, data::TID Garde)
{
    for (auto& compte : Rest.RetrieveRows<T>("(Defaut = ?) AND (Exercice = ?) AND " + Where, Valeurs)) {
        // Garde is compared for the shared chart alone: the IDs of the users' copies belong to
        // another table, which is why those calls pass 0. The edited row gets its flag from its
        // own update.
        if (std::is_same_v<T, data::TSQLPlanComptableOfficiel> && compte.ID == Garde) {
            continue;
        }
        compte.Defaut = false;
        Batch.Update(compte, {"Defaut"});
    }
}

} // namespace

void EnregistreCompteOfficiel(data::TSQLRest& Rest, session::TContexteComptableCustom& Contexte,
                              const TEditionCompteOfficiel& Edition)
{
    const data::TID exercice = Contexte.GetExerciceID();
    data::TScopedTransaction transaction(Rest);
    data::TSQLBatch batch(Rest, data::TSQLPlanComptableOfficiel::StaticClass());
    if (Edition.DevientDefaut) {
        const std::vector<Value> racine{Value(true), Value(exercice), Value(Edition.Racine + "%")};
        RetireDefaut<data::TSQLPlanComptableOfficiel>(
            Rest, batch, "((Numero LIKE ?) OR (CompteTerminal = 0))", racine, Edition.Compte.ID);
        RetireDefaut<data::TSQLPlanComptableOfficielUser>(Rest, batch, "(Numero LIKE ?)", racine, 0);
    }
    // An account found by both passes is queued twice with the same false: the first pass is still
    // only in the batch, so the store shows its flag set.
    if (!Edition.AncienDefaut.empty() && Edition.AncienDefaut != Edition.Compte.Numero) {
        const std::vector<Value> ancien{Value(true), Value(exercice), Value(Edition.AncienDefaut)};
        RetireDefaut<data::TSQLPlanComptableOfficiel>(Rest, batch, "(Numero = ?)", ancien, Edition.Compte.ID);
        RetireDefaut<data::TSQLPlanComptableOfficielUser>(Rest, batch, "(Numero = ?)", ancien, 0);
    }
    batch.Update(Edition.Compte,
                 {"Intitule", "LibelleAuto", "Mutualisation", "Nominatif", "Cerfa", "Defaut", "Secteur"});
    Rest.BatchSend(batch);
    if (Edition.Budget) {
        SetValuePOH_ExerciceContexte(Rest, "Budget", Edition.Compte.Numero, *Edition.Budget, Contexte);
    }
    transaction.Commit();
}

} // namespace ardela::accounting
