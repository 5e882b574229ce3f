#pragma once

#include "accounting/charts/gestion_plan_server_ex.h"
#include "data/model/records_accounting.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"
#include "session/contexts/contexte_comptable.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class ISignatureService;
class TPisteAudit;
} // namespace ardela::data

namespace ardela::foundation {
class TProgress;
}

namespace ardela::accounting {

// A refused write of the opening balance: nothing of the run was kept.
class EGestionANouveaux : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The opening balance of a fiscal year, one multi-line entry built from the official history of
// the year before: balance-sheet accounts carried, the previous result on 120 or 129. A rebuild
// writes only what differs, in one transaction, each change in the audit trail. Works on any
// ORM connection, so the server shares it. Used once per fiscal year and context.
class TGestionANouveaux {
public:
    using TInvalideCompteEvent =
        std::function<void(TGestionANouveaux& Sender, const std::string& Key, std::string& NewKey)>;

    // Raises when the context's fiscal year does not exist.
    TGestionANouveaux(data::TSQLRest& aSQLClient, data::TSQLRest& BaseParam,
                      session::TContexteComptableCustom& aContexteCmpt, data::ISignatureService& aSigner);
    ~TGestionANouveaux();
    TGestionANouveaux(const TGestionANouveaux&) = delete;
    TGestionANouveaux& operator=(const TGestionANouveaux&) = delete;

    TInvalideCompteEvent OnInvalideCompte;
    // Asks the ledger lines of the entry once it is committed; unset: none asked.
    std::function<void(data::TID Multiligne)> OnGenere;

    // Builds or rebuilds the entry; true when it was written. A closed period keeps the entry
    // unless forced. A row the base refuses raises EGestionANouveaux with nothing kept.
    bool GenereMultiligne(bool force, foundation::TProgress* Progress = nullptr);
    data::TID GetMultiligneNumero();
    // Deletes the entry, its own rows and their ledger lines, all or nothing.
    void PurgeMultiLigne();
    foundation::Money GetResultatExploitationNMoins1(data::TID Secteur);
    foundation::Money GetResultatExploitation();

private:
    struct RowState;
    struct Build;

    foundation::Money Resultat(session::TContexteComptableCustom& Contexte);
    const data::TSQLPlanComptableOfficiel& Compte(const std::string& Numero);
    std::string CompteResultat(const std::string& Prefixe, data::TID Secteur);
    void Place(Build& Run, const std::string& Compte, const std::string& Libelle, foundation::Money Montant,
               bool Credit);
    void PlaceLigne(Build& Run, const std::string& Compte, const std::string& Libelle, foundation::Money A,
                    foundation::TTypeOperation S);
    void Ecrit(data::TSQLRecord& Record, const std::vector<std::string>& Champs);

    data::TSQLRest& FSQLClient;
    data::TSQLRest& FBaseParam;
    data::ISignatureService& FSigner;
    data::TSQLExercices FExercice;
    std::unique_ptr<session::TContexteComptableSimple> FContexteCmpt;
    std::unique_ptr<session::TContexteComptableSimple> FContexteCmptNmoins1;
    std::unique_ptr<TGestionPlanServerEx> FGestionPlan;
    std::map<std::string, std::unique_ptr<data::TSQLPlanComptableOfficiel>> FCompteMap;
    bool fIsBaseSectorise = false;
    bool fIsBaseBilanEnSecteur = true;
};

} // namespace ardela::accounting
