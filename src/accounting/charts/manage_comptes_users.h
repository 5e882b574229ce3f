#pragma once

#include "data/orm/sql_record.h"

#include <map>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TSQLRest;
class TSQLPlanComptableCustom;
class TSQLPlanComptableInterne;
class TSQLPlanComptableOfficiel;
} // namespace ardela::data

namespace ardela::session {
class TContexteComptableCustom;
}

namespace ardela::accounting {

// One sector a user may work in, and whether the user has copies of the two charts there for
// the worker's fiscal year.
struct TSecteurPlans {
    data::TID Secteur = 0;
    bool PlanOfficielPresent = false;
    bool PlanInternePresent = false;
};
using TSecteursDynArray = std::vector<TSecteurPlans>;

// Sends changed shared accounts of one fiscal year to the copies of every user and sector. The
// users and their sectors are read once, at construction.
class TManageComptesUsers {
public:
    TManageComptesUsers(data::TSQLRest& SQLRest, foundation::TProgress* p,
                        session::TContexteComptableCustom& aCtxt);

    // To every copy of that chart that exists.
    void PropageCompte(const data::TSQLPlanComptableCustom& aCompte);
    // The shared rows changed since the newest copy row of the year.
    void UpdatePlanComptableInterne(foundation::TProgress* aP);
    void PropagePlanComptableOfficiel(foundation::TProgress* aP);
    // A personal account of another sector leaves the copy of S; the others are updated or added.
    void PropageCompteOfficielUser(const data::TSQLPlanComptableOfficiel& aCompte, data::TID S, data::TID U);
    void PropageCompteInterneUser(const data::TSQLPlanComptableInterne& aCompte, data::TID S, data::TID U);

    const std::map<data::TID, TSecteursDynArray>& Utilisateurs() const { return FUtilisateurs; }

private:
    void ChargeUtilisateurs(foundation::TProgress* p);
    // The shared rows of the year whose stamp is not older than the newest row of the copy.
    std::vector<std::unique_ptr<data::TSQLRecord>> ComptesModifies(const data::ClassDescriptor& aPlan,
                                                                   const data::ClassDescriptor& aCopie);
    void PropageListe(const std::vector<std::unique_ptr<data::TSQLRecord>>& aComptes,
                      foundation::TProgress* aP);

    data::TSQLRest& FSQLRest;
    data::TID FExercice;
    int FtypeBase;
    std::map<data::TID, TSecteursDynArray> FUtilisateurs;
};

} // namespace ardela::accounting
