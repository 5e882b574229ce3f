#pragma once

#include "accounting/charts/gestion_plan_server.h"
#include "session/reference/base_update_from_base_parametrage.h"

#include <cstdint>
#include <string>

namespace ardela::accounting {

// The code of EGestionPlanServer for an account the reference model cannot give.
constexpr int kErreurCompteNonAjoute = 6;

// The chart operations that need the reference base of the base type: accounts added with their
// missing ancestors taken from the model, personal accounts restored from the history, and the
// model's changes merged into the accounts of a fiscal year. An addition is written all or
// nothing: when an ancestor or the account itself cannot be added, the chart stays as it was.
class TGestionPlanServerEx : public TGestionPlanServer {
public:
    // Nothing is owned; IdTypeBase selects the reference rows.
    TGestionPlanServerEx(data::TSQLRest& SQLRest, data::TSQLRest& BaseParam, int IdTypeBase,
                         data::ISignatureService* aSigner = nullptr);
    TGestionPlanServerEx(const TGestionPlanServerEx&) = delete;
    TGestionPlanServerEx& operator=(const TGestionPlanServerEx&) = delete;
    virtual ~TGestionPlanServerEx() = default;

    // An official account (Perso < 1) or the personal sub-account Perso of Officiel, with its
    // missing ancestors; false, with nothing written, when one of them cannot be added.
    virtual bool AddCompteTSQLPlanComptableOfficiel(session::TContexteComptableCustom& Contexte,
                                                    const std::string& Officiel, std::int64_t Perso,
                                                    const std::string& Intitule, bool AddToUsers,
                                                    bool BypassBaseParam, int Iteration);
    // An internal account under the parent the model gives it, added first when missing.
    bool AddCompteTSQLPlanComptableInterne(session::TContexteComptableCustom& Contexte,
                                           const std::string& NumeroCompte, bool AddToUsers);

    bool UpdateCompteOffFromBPOfficiel(session::TContexteComptableCustom& Contexte,
                                       const session::TSQLPlanOfficielComplet& From);
    bool UpdateCompteInterneFromBPInterne(session::TContexteComptableCustom& Contexte,
                                          const session::TSQLPlanInterne& From);
    void AjouteComptePersoDepuisHistorique(session::TContexteComptableCustom& Contexte);

protected:
    data::TSQLRest& BaseParam() const { return FBaseParam; }
    int IdTypeBase() const { return FIdTypeBase; }

private:
    // The new row from the model, checked; false when the model lacks it or it is refused.
    bool NouveauCompteOfficiel(session::TContexteComptableCustom& Contexte, const std::string& Officiel,
                               std::int64_t Perso, const std::string& Intitule, bool BypassBaseParam,
                               int Iteration, data::TSQLPlanComptableOfficiel& compte);
    // Whether the account and each of its missing ancestors can be added.
    bool PeutAjouterCompteOfficiel(session::TContexteComptableCustom& Contexte, const std::string& Officiel,
                                   std::int64_t Perso, const std::string& Intitule, bool BypassBaseParam);

    data::TSQLRest& FBaseParam;
    int FIdTypeBase;
};

// The chart server of a member base as the refresh from the reference base asks it: an account
// that cannot be added is raised (code kErreurCompteNonAjoute), so that the refresh is undone.
class TPlansDepuisReference : public session::IGestionPlanServerEx {
public:
    TPlansDepuisReference(data::TSQLRest& SQLRest, data::TSQLRest& BaseParam, int IdTypeBase,
                          data::ISignatureService* aSigner);

    void AddCompteTSQLPlanComptableOfficiel(session::TContexteComptableCustom& contexte,
                                            const std::string& numero) override;
    bool UpdateCompteOffFromBPOfficiel(session::TContexteComptableCustom& contexte,
                                       const session::TSQLPlanOfficielComplet& reference) override;
    void AjouteComptePersoDepuisHistorique(session::TContexteComptableCustom& contexte) override;
    void UpdateComptesTSQLPLanCompteOfficielUser(session::TContexteComptableCustom& contexte) override;
    void AddCompteTSQLPlanComptableInterne(session::TContexteComptableCustom& contexte,
                                           const std::string& numero, bool valide) override;
    bool UpdateCompteInterneFromBPInterne(session::TContexteComptableCustom& contexte,
                                          const session::TSQLPlanInterne& reference) override;
    void UpdateComptesTSQLPlanCompteInterneUser(session::TContexteComptableCustom& contexte) override;

private:
    TGestionPlanServerEx FServeur;
};

} // namespace ardela::accounting
