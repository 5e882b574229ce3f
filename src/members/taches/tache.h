#pragma once
// The rules of a task that the tasks screen types: what it must hold before it is saved and the
// line that its log gets at each save.

#include "foundation/core/date_time.h"
#include "foundation/core/value.h"

#include <string>
#include <vector>

namespace ardela::members {

// A field refused, and why.
struct TErreurChamp {
    std::string Champ;
    std::string Message;
};

// The fields in error: a title is required, the percentage done goes from 0 to 100.
std::vector<TErreurChamp> VerifieTache(const foundation::Value& Titre, const foundation::Value& Pourcentage);

// The moment of finalisation kept on save: the one already set, else now, for a finalised task;
// none for a task that is not.
foundation::Value DateFinalisation(bool Faite, const foundation::Value& FaiteLe,
                                   foundation::TDateTime Maintenant);

// The line put at the top of the log, newest first: "dd-mm-yy hh:mm : Création par <user>", or
// "Finalisation" for a task saved finalised, or "Modification".
std::string LigneLogTache(foundation::TDateTime Moment, bool Nouvelle, bool Faite,
                          const std::string& Utilisateur);

} // namespace ardela::members
