#pragma once
// The rules of an entry of the time sheet: the hours of one person on one day for one project
// of the current year.

#include "members/taches/tache.h"

namespace ardela::members {

struct TSaisiePointage {
    foundation::Value IdPersonne;
    foundation::Value IdProjet;
    foundation::Value Heures;
    foundation::Value Jour;
};

// The fields in error; a day outside Debut .. Fin (the year's first and last day) is refused
// whatever the date picker allowed. One entry holds no more than 24 hours.
std::vector<TErreurChamp> VerifiePointage(const TSaisiePointage& Saisie, foundation::TDateTime Debut,
                                          foundation::TDateTime Fin);

// The day a new entry proposes: now, or the year's last day once the year is over.
foundation::TDateTime JourNouveauPointage(foundation::TDateTime Maintenant, foundation::TDateTime Fin);

} // namespace ardela::members
