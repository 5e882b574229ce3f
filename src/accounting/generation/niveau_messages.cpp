#include "accounting/generation/niveau_messages.h"

#include "data/connection/qd_connection.h"
#include "session/roles/role_comptable.h"

namespace ardela::accounting {

using foundation::Value;

foundation::TNiveauErreur GetMaxNiveauErreur(session::IBaseComptable& Base, const std::string& Where,
                                             const std::vector<Value>& Valeurs)
{
    Value niveau;
    Base.Connection().TryValueFromSQL("SELECT Max(NiveauErreur) FROM LogGeneration WHERE " + Where, Valeurs,
                                      niveau);
    const auto valeur = niveau.ToInt64Or(0);
    if (valeur <= 0 || valeur > static_cast<std::int64_t>(foundation::TNiveauErreur::neError)) {
        return valeur > 0 ? foundation::TNiveauErreur::neError : foundation::TNiveauErreur::neNone;
    }
    return static_cast<foundation::TNiveauErreur>(valeur);
}

foundation::TNiveauErreur NiveauMessages(session::IBaseComptable& Base)
{
    return GetMaxNiveauErreur(Base, "(Exercice=:Exo) and (Secteur=:Sect)",
                              {Value(Base.AnneeExercice()), Value(Base.SecteurCourant())});
}

} // namespace ardela::accounting
