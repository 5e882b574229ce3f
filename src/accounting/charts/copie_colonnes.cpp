/*
 * Copies the plain values of one record onto another by walking the source's property descriptors,
 * matching name and type, and gives the destination the source's ID last.
 */
#include "accounting/charts/copie_colonnes.h"

#include "data/orm/sql_record.h"

namespace ardela::accounting {

void CopieColonnes(const data::TSQLRecord& aSource, data::TSQLRecord& aDest)
{
    for (const auto* propriete : aSource.ClassType().Properties()) {
        if (!propriete->IsValueType()) {
            continue;
        }
        const auto* cible = aDest.ClassType().FindProperty(propriete->Name());
        if (cible != nullptr && cible->Type() == propriete->Type()) {
            cible->SetValue(aDest, propriete->GetValue(aSource));
        }
    }
    aDest.ID = aSource.ID;
}

} // namespace ardela::accounting
