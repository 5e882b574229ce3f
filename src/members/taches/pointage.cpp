/*
 * Tests an entry field by field without stopping at the first fault, so one call returns every
 * refusal and an empty vector means the entry is accepted.
 */
#include "members/taches/pointage.h"

namespace ardela::members {

namespace {

// An id counts as missing when it is empty, does not read as a number, or is below 1.
bool Absent(const foundation::Value& id)
{
    return id.HoldsNoValue() || id.ToInt64Or(0) < 1;
}

} // namespace

std::vector<TErreurChamp> VerifiePointage(const TSaisiePointage& Saisie, foundation::TDateTime Debut,
                                          foundation::TDateTime Fin)
{
    std::vector<TErreurChamp> erreurs;
    if (Absent(Saisie.IdPersonne)) {
        erreurs.push_back({"IdPersonne", "Champ obligatoire"});
    }
    if (Absent(Saisie.IdProjet)) {
        erreurs.push_back({"IdProjet", "Champ obligatoire"});
    }
    const double heures = Saisie.Heures.ToDoubleOr(0);
    // Zero and negative hours land here, and the negated test also catches NaN. Exactly 24 passes,
    // 24.5 does not.
    if (Saisie.Heures.HoldsNoValue() || !(heures > 0)) {
        erreurs.push_back({"Value", "Valeur obligatoire"});
    } else if (heures > 24) {
        erreurs.push_back({"Value", "Vous ne pouvez pas pointer plus de 24h sur une journée."});
    }
    if (Saisie.Jour.HoldsNoValue()) {
        erreurs.push_back({"Jour", "Champ obligatoire"});
    } else {
        const auto jour = foundation::DateOf(Saisie.Jour.ToDateTimeOr(foundation::TDateTime()));
        // Both sides drop their time of day, so 18:00 on the last day still passes.
        if (jour < foundation::DateOf(Debut) || jour > foundation::DateOf(Fin)) {
            erreurs.push_back({"Jour", "Date invalide sur cet exercice."});
        }
    }
    return erreurs;
}

foundation::TDateTime JourNouveauPointage(foundation::TDateTime Maintenant, foundation::TDateTime Fin)
{
    return foundation::DateOf(Maintenant) > foundation::DateOf(Fin) ? foundation::DateOf(Fin) : Maintenant;
}

} // namespace ardela::members
