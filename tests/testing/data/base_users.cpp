/*
 * Puts one user row and, unless told otherwise, one rights row into a member base.
 */
#include "testing/data/base_users.h"

#include "data/orm/sql_rest.h"

namespace ardela::data::testing {

TSQLUtilisateurBase AjouteUtilisateurBase(TSQLRest& base, const std::string& logon, const std::string& suid,
                                          TID secteur, bool aucunDroit, TID id)
{
    TSQLUtilisateurBase utilisateur;
    if (base.Retrieve("LogonName=?", {foundation::Value(logon)}, utilisateur)) {
        base.Delete(TSQLUtilisateurBase::StaticClass(), utilisateur.ID);
        // Clears what was read from the old row, so that none of it reaches the new one.
        utilisateur = TSQLUtilisateurBase();
    }
    utilisateur.ID = id;
    utilisateur.LogonName = logon;
    utilisateur.DisplayName = logon;
    utilisateur.SUID = suid;
    // The last argument is true for a given ID such as 7 and false for the default 0.
    base.Add(utilisateur, true, id > 0);
    if (!aucunDroit) {
        TSQLDroitsSecteur droits;
        droits.SUIDUtilisateurBase = suid;
        droits.Secteur.value = secteur;
        droits.InitToutDroit();
        base.Add(droits);
    }
    return utilisateur;
}

} // namespace ardela::data::testing
