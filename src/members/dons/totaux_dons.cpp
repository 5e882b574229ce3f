/*
 * Adds up donation history lines per fiscal year, for one person or for each person of a family in
 * turn. Both entry points feed the same accumulator, so a year without a kept line has no entry in
 * the map.
 */
#include "members/dons/totaux_dons.h"

#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "session/roles/role_comptable.h"

namespace ardela::members {

using foundation::Value;

namespace {

void Ajoute(data::TSQLRest& rest, data::TID Personne, TotauxParExercice& totaux)
{
    for (const auto& ligne :
         rest.RetrieveRows<data::TSQLHistoriqueDon>("(Adherent=?) and (not Annule)", {Value(Personne)})) {
        // A year met for the first time starts from a default Money, so nothing needs inserting
        // beforehand.
        totaux[ligne.Exercice.value] += ligne.Montant;
    }
}

} // namespace

TotauxParExercice TotauxDonsPersonne(session::IBaseComptable& Base, data::TID NumPersonne)
{
    TotauxParExercice totaux;
    Ajoute(Base.RestClient(), NumPersonne, totaux);
    return totaux;
}

TotauxParExercice TotauxDonsFamille(session::IBaseComptable& Base, data::TID NumFamille)
{
    auto& rest = Base.RestClient();
    TotauxParExercice totaux;
    for (const auto& personne : rest.RetrieveRows<data::TSQLPersonne>("Famille=?", {Value(NumFamille)})) {
        Ajoute(rest, personne.ID, totaux);
    }
    return totaux;
}

} // namespace ardela::members
