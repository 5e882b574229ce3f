#pragma once

#include "data/orm/sql_record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ardela::data {
class ISignatureService;
class TQDConnection;
class TSQLListemotsclefs;
class TSQLRest;
} // namespace ardela::data

namespace ardela::session {

class TContexteComptableCustom;
class TSQLPlanInterne;
class TSQLPlanOfficielComplet;

// The chart operations that the refresh asks of the accounting engine's chart server, made
// over the member base for its base type and the reference base.
class IGestionPlanServerEx {
public:
    virtual ~IGestionPlanServerEx() = default;
    // Adds the official account, with its missing parents and the users' copies, to the
    // context's fiscal year.
    virtual void AddCompteTSQLPlanComptableOfficiel(TContexteComptableCustom& contexte,
                                                    const std::string& numero) = 0;
    // Updates the official account of the fiscal year and its personal sub-accounts from the
    // reference row; true when something changed.
    virtual bool UpdateCompteOffFromBPOfficiel(TContexteComptableCustom& contexte,
                                               const TSQLPlanOfficielComplet& reference) = 0;
    virtual void AjouteComptePersoDepuisHistorique(TContexteComptableCustom& contexte) = 0;
    // Carries the changed official (internal) accounts into every user's copy.
    virtual void UpdateComptesTSQLPLanCompteOfficielUser(TContexteComptableCustom& contexte) = 0;
    virtual void AddCompteTSQLPlanComptableInterne(TContexteComptableCustom& contexte,
                                                   const std::string& numero, bool valide) = 0;
    virtual bool UpdateCompteInterneFromBPInterne(TContexteComptableCustom& contexte,
                                                  const TSQLPlanInterne& reference) = 0;
    virtual void UpdateComptesTSQLPlanCompteInterneUser(TContexteComptableCustom& contexte) = 0;
};

// The keyword pairs of the reference base for a base type (its own and the generic ones), as
// the server's ListeMotsClefs joins them from LienMot, CoupleMot and Mots; they carry Perso 1,
// the mark of the keywords that come from the reference base.
std::vector<data::TSQLListemotsclefs> ListeMotsClefsReference(data::TSQLRest& bp, std::int64_t typeBase);

// Brings a member base up to date with the reference base of its base type: the keyword list,
// and for each open fiscal year the official chart, the internal chart and the default
// analytic accounts, as the system user. The whole refresh is one change: a failure leaves
// every table it touches as it was (one transaction on the local kind; on the HTTP kind, whose
// transactions do nothing, the rows read before are put back) and is raised.
class TBaseUpdateFromBaseParametrage {
public:
    // Nothing is owned. The base type is read from the configuration key "Base.TypeBase".
    TBaseUpdateFromBaseParametrage(data::TQDConnection& base, data::TSQLRest& baseParam,
                                   data::ISignatureService& signer, IGestionPlanServerEx& plans);

    // Every fiscal year of the base, or only the one given (0: all); true, with the two flags.
    static bool Update(data::TQDConnection& base, data::TSQLRest& baseParam, data::ISignatureService& signer,
                       IGestionPlanServerEx& plans, bool& PlanComptableOfficielModified,
                       bool& PlanComptableInterneModified, data::TID exercice = 0);

    void ImportListeMotsClefs();
    void ImportTablesFormat();
    // A closed fiscal year is left alone.
    void MAJPlanOfficiel(data::TID exercice, bool comptesPersoDepuisHistorique);
    void MAJPlanInterne(data::TID exercice);
    void MAJPlanAnalytiques(data::TID exercice);

    int TypeBase() const { return FTypeBase; }
    bool PlanComptableOfficielModified() const { return FPlanComptableOfficielModified; }
    bool PlanComptableInterneModified() const { return FPlanComptableInterneModified; }

private:
    bool Cloture(data::TID exercice);
    void Message(const std::string& texte);

    data::TQDConnection& FBase;
    data::TSQLRest& FSQLBase;
    data::TSQLRest& FSQLBaseParam;
    data::ISignatureService& FSigner;
    IGestionPlanServerEx& FPlans;
    int FTypeBase;
    bool FPlanComptableOfficielModified = false;
    bool FPlanComptableInterneModified = false;
};

} // namespace ardela::session
