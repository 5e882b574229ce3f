/*
 * Checks a task's input, settles its finalisation date and builds its log line. The functions
 * share no state and take the current moment as a parameter.
 */
#include "members/taches/tache.h"

#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/text/trim.h"

namespace ardela::members {

std::vector<TErreurChamp> VerifieTache(const foundation::Value& Titre, const foundation::Value& Pourcentage)
{
    std::vector<TErreurChamp> erreurs;
    // A title made of blanks only is refused like an empty one.
    if (Titre.HoldsNoValue() || foundation::Trim(Titre.ToTextOr("")).empty()) {
        erreurs.push_back({"Titre", "Champ obligatoire."});
    }
    // An empty percentage reads as 0 and so passes.
    const auto taux = Pourcentage.ToInt64Or(0);
    if (taux < 0 || taux > 100) {
        erreurs.push_back({"PourcentageRealise", "Veuillez saisir une valeur entre 0 et 100."});
    }
    return erreurs;
}

foundation::Value DateFinalisation(bool Faite, const foundation::Value& FaiteLe,
                                   foundation::TDateTime Maintenant)
{
    if (!Faite) {
        return foundation::Value::Null();
    }
    // A date already set wins, so saving a finished task again does not move it.
    return FaiteLe.HoldsNoValue() ? foundation::Value(Maintenant) : FaiteLe;
}

std::string LigneLogTache(foundation::TDateTime Moment, bool Nouvelle, bool Faite,
                          const std::string& Utilisateur)
{
    // Creation is tested first: a new task saved as done is logged as a creation.
    const char* quoi =
        Nouvelle ? " : Création par " : (Faite ? " : Finalisation par " : " : Modification par ");
    return foundation::FormatDateTime("dd-mm-yy hh:nn", Moment, foundation::FrenchFormatSettings()) + quoi +
           Utilisateur;
}

} // namespace ardela::members
