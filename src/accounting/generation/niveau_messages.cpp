/*
 * Reduces the messages logged by a generation to a single level, and filters the references and
 * help links they carry. NiveauMessages is GetMaxNiveauErreur applied to the current year and
 * sector; the two other functions work on text alone.
 */
#include "accounting/generation/niveau_messages.h"

#include "data/connection/qd_connection.h"
#include "foundation/text/text_case.h"
#include "session/roles/role_comptable.h"

#include <algorithm>
#include <string_view>

namespace ardela::accounting {

using foundation::Value;

foundation::TNiveauErreur GetMaxNiveauErreur(session::IBaseComptable& Base, const std::string& Where,
                                             const std::vector<Value>& Valeurs)
{
    Value niveau;
    Base.Connection().TryValueFromSQL("SELECT Max(NiveauErreur) FROM LogGeneration WHERE " + Where, Valeurs,
                                      niveau);
    // Max over no row gives null, read as 0 and so neNone. A level above neError is brought down
    // to neError, which keeps the cast below within the enumeration.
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

std::vector<std::int64_t> IdentifiantsReference(const std::vector<std::string>& References)
{
    std::vector<std::int64_t> ids;
    for (const auto& reference : References) {
        // Eighteen digits always fit in 64 bits, so stoll cannot overflow. "12", "x", "012" give
        // 12 once, since duplicates are compared as numbers.
        if (reference.empty() || reference.size() > 18 ||
            reference.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::int64_t id = std::stoll(reference);
        if (id > 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
        }
    }
    return ids;
}

bool LienAideOuvrable(const std::string& Lien)
{
    const std::string_view lien(Lien);
    return foundation::SameText(lien.substr(0, 7), "http://") ||
           foundation::SameText(lien.substr(0, 8), "https://");
}

} // namespace ardela::accounting
