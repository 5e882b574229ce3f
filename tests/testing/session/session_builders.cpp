/*
 * Fills a member base with the rows a test needs before or while the base is open. The row
 * builders fill a record, add it to the store they are given and return the new ID, which links
 * one row to the next: a sector's ID goes into the rights row. Users are linked to their rights by
 * SUID instead, so the same SUID has to be passed to both.
 */
#include "testing/session/session_builders.h"

#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/orm/sql_rest.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"

#include <gtest/gtest.h>

namespace ardela::testing {

std::unique_ptr<data::TSQLRestLocal> CreateMemberBase(const std::string& chemin, const std::string& nom)
{
    auto base = std::make_unique<data::TSQLRestLocal>(chemin, data::CreateModelArdela(nom));
    base->CreateMissingTables();
    return base;
}

data::TID AddUser(data::TSQLRest& base, const std::string& logon, const std::string& suid)
{
    data::TSQLUtilisateurBase user;
    user.LogonName = logon;
    user.SUID = suid;
    return base.Add(user);
}

data::TID AddSector(data::TSQLRest& base, const std::string& nom)
{
    data::TSQLSecteur secteur;
    secteur.Nom = nom;
    return base.Add(secteur);
}

data::TID AddFiscalYear(data::TSQLRest& base, int annee)
{
    data::TSQLExercices exercice;
    exercice.DebutExercice = foundation::EncodeDate(annee, 1, 1);
    exercice.FinExercice = foundation::EncodeDate(annee, 12, 31);
    return base.Add(exercice);
}

data::TID AddDefaultFiscalYear(data::TSQLRest& base, int annee,
                               const std::function<void(data::TSQLExercices&)>& complete)
{
    data::TSQLExercices exercice;
    exercice.InitDefaut(foundation::EncodeDate(annee, 1, 1), foundation::EncodeDate(annee, 12, 31));
    // Runs after the defaults and before the write, so the test's values win over those of
    // `InitDefaut`.
    if (complete) {
        complete(exercice);
    }
    return base.Add(exercice, true, true);
}

data::TID AddRights(data::TSQLRest& base, data::TID secteur, const Rights& droits, const std::string& suid)
{
    data::TSQLDroitsSecteur ligne;
    ligne.SUIDUtilisateurBase = suid;
    ligne.Secteur.value = secteur;
    ligne.DroitsFichier = droits.Fichier;
    ligne.DroitsCompta = droits.Compta;
    ligne.DroitsAdmin = droits.Admin;
    return base.Add(ligne);
}

void AddMemberBaseUser(data::TSQLRest& base, const std::string& logon, const Rights& droits,
                       const std::string& suid)
{
    AddUser(base, logon, suid);
    // The sector is added first because the rights row needs its ID.
    AddRights(base, AddSector(base), droits, suid);
}

void ChangeRights(data::TSQLRest& base, session::TBase& ouverte,
                  const std::function<void(data::TSQLDroitsSecteur&)>& change, const std::string& suid)
{
    data::TSQLDroitsSecteur droits;
    // The filter names the user alone: with rights in several sectors, one row is changed. A
    // failed assertion leaves this helper, not the calling test.
    ASSERT_TRUE(base.Retrieve("SUIDUtilisateurBase=?", {foundation::Value(suid)}, droits)) << suid;
    change(droits);
    base.Update(droits);
    // Comes after the update, since the context would otherwise read the old rights again.
    ouverte.ContexteUtilisateur().UpdateContexte();
}

} // namespace ardela::testing
