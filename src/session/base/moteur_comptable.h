#pragma once

#include "data/orm/sql_record.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "session/reference/base_update_from_base_parametrage.h"
#include "session/roles/attente_generation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TQDMemoryTable;
class TSQLBatch;
} // namespace ardela::data

namespace ardela::session {

class IBaseComptable;
class TContexteComptableCustom;
using data::TID;

// What the open base asks of the accounting engine: the chart server (`TGestionPlanServer`,
// `TGestionPlan`), the balance builder, the generation requests, the analytic chart engine and the
// folders of the cloud-link settings. The accounting layer sits above the session and gives its
// implementation to `TBase::SetMoteurComptable` at start-up.
class IMoteurComptable {
public:
    virtual ~IMoteurComptable() = default;

    // Splits NumCpt by the widths of the base type; Perso stays -1 when the number has no
    // personal part. With UseRef the official part is the chart row's parent account.
    virtual void DecodeCompteOfficiel(data::TSQLRest& Rest, TContexteComptableCustom& Contexte, bool UseRef,
                                      std::int64_t& Perso, std::string& Officiel,
                                      const std::string& NumCpt) = 0;
    // Makes the user's copies of the five charts of the context's fiscal year and sector.
    virtual void PrepareAllPlans(IBaseComptable& Base, TContexteComptableCustom& Contexte, bool DropBefore,
                                 foundation::TProgress* Progress) = 0;
    // The balance of the chart "PlanComptableOfficiel" or "PlanComptableInterne" of the base's
    // accounting context.
    virtual std::unique_ptr<data::TQDMemoryTable> BalanceV9Bis(IBaseComptable& Base,
                                                               const std::string& RacinePlanComptable,
                                                               foundation::TProgress* Progress,
                                                               bool IsUtilisateurComptable) = 0;
    virtual foundation::Money GetValuePI(data::TSQLRest& Rest, const std::string& FieldName,
                                         TContexteComptableCustom& Contexte, const std::string& Numero) = 0;
    virtual foundation::Money GetValuePO(data::TSQLRest& Rest, const std::string& FieldName,
                                         TContexteComptableCustom& Contexte, const std::string& Numero) = 0;
    // `TSQLParametreGeneration.EnregistreParam`: stores a new request and answers its ID.
    virtual TID EnregistreParam(data::TSQLRest& Rest, foundation::TTypeGeneration TypeGeneration,
                                foundation::TGEOption DateOption, bool GenerationForce,
                                const std::string& ListeSecteurs, TID IDUtilisateur,
                                foundation::TDateTime DateFin, foundation::TDateTime DateDebut, int Exercice,
                                foundation::TPeriodeGeneration Periode) = 0;
    // `TSQLParametreGeneration.Execute`: runs the request on the server and follows it.
    virtual foundation::TNiveauErreur Execute(data::TSQLRest& Rest, TID ID,
                                              const TAttenteGeneration& Attente) = 0;
    // `GetEcritureWhere` of the request row ID: its clause on ledger lines.
    virtual std::string GetEcritureWhere(data::TSQLRest& Rest, TID ID, const std::string& Prefix) = 0;
    // `TSQLPlanComptableInterne.CreateFromBaseParametrage`: adds to Batch the internal chart of the
    // fiscal year from the reference base and its copies for those sectors and users.
    virtual void CreateFromBaseParametrage(IBaseComptable& Base, TID Exercice,
                                           const std::vector<TID>& ListeSecteur,
                                           const std::vector<TID>& ListeUtilisateur, data::TSQLBatch& Batch,
                                           foundation::TProgress* Progress) = 0;
    // The chart server of the base over its reference base (`TGestionPlanServerEx`), as the
    // refresh from the reference base (`TBaseUpdateFromBaseParametrage`) asks it.
    virtual std::unique_ptr<IGestionPlanServerEx> GestionPlanServerEx(IBaseComptable& Base) = 0;
    // `TGestionPlanAnalytique.AddCompte`: asks the user for a new analytic account.
    virtual std::string AddCompte(IBaseComptable& Base, foundation::TPlanAnalytiques Plan) = 0;
    // The folders of `TSQLLienCloud`, with their final delimiter; empty when not set up.
    virtual std::string getFactureRacine(IBaseComptable& Base) = 0;
    virtual std::string getAchatRacine(IBaseComptable& Base) = 0;
    virtual std::string getDevisRacine(IBaseComptable& Base) = 0;
    virtual std::string getClientRacine(IBaseComptable& Base) = 0;
    virtual std::string getCheminSourcePiece(IBaseComptable& Base) = 0;
    virtual void setCheminSourcePiece(IBaseComptable& Base, const std::string& Folder) = 0;
};

} // namespace ardela::session
