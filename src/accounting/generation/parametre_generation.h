#pragma once

// The requests for whole-base work that the server runs (`TSQLParametreGeneration`): storing one,
// asking the server to run it and following its row, its state text, and the where-clauses with
// which the work selects entries, ledger lines and chart rows.

#include "data/model/records_member_base.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/errors/error.h"
#include "session/roles/attente_generation.h"

#include <chrono>
#include <functional>
#include <string>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::accounting {

using data::TID;

class EParametreGeneration : public foundation::Error {
public:
    enum Code {
        kInachevee = 1,   // the wait ended before the server finished
        kIntrouvable = 2, // no request row of that ID
        kAbandonnee = 3   // the person stopped waiting
    };
    using foundation::Error::Error;
};

using session::TAttenteGeneration;

// How a wait ended: the request's last status and severity, and whether the server finished.
struct TResultatGeneration {
    foundation::TStatusGeneration Status = foundation::TStatusGeneration::sgInvalide;
    foundation::TNiveauErreur Niveau = foundation::TNiveauErreur::neNone;
    bool Termine = false;
    bool Abandonnee = false; // the wait was stopped by its `Abandon`
};

inline constexpr std::chrono::milliseconds kPauseGeneration{1000};
inline constexpr std::chrono::milliseconds kAttenteMaxGeneration{120000};

// Stores a new request (status `sgObsolete`) after deleting the user's requests of that fiscal
// year and of year 0; answers the new ID.
TID EnregistreParam(data::TSQLRest& SQLClient, foundation::TTypeGeneration TypeGeneration,
                    foundation::TPeriodeGeneration TypePeriode, int Exercice,
                    foundation::TDateTime DebutPeriode, foundation::TDateTime FinPeriode, TID IDUtilisateur,
                    const std::string& ListeSecteur, bool GenerationForce, foundation::TGEOption DateOption);

// Asks the server to run the request and follows its row every second, up to 120 s. A refused
// call answers `neError` at once; a status of failure is at least `neError`.
TResultatGeneration Suivre(data::TSQLRest& SQLClient, TID ParametreGenerationID,
                           const TAttenteGeneration& Attente = {});

// Suivre for the callers that take a severity: a wait that ends before the server finished
// raises kInachevee, or kAbandonnee when the person stopped it, so that it is never taken for a
// success.
foundation::TNiveauErreur Execute(data::TSQLRest& SQLClient, TID ParametreGenerationID,
                                  const TAttenteGeneration& Attente = {});

// A request with what its texts and the work need of the base: its type, whether balances are per
// sector, its title and the asking user's logon name.
struct TParametreGenerationCharge {
    data::TSQLParametreGeneration Param;
    std::int64_t fTypeBase = 0;
    bool fBilanParSecteur = false;
    std::string fNomBase;
    std::string fUserName;
};

// Loads the request with its context; a whole-year request takes the fiscal year's dates.
// Raises kIntrouvable when there is no such row.
TParametreGenerationCharge CreateAndInit(data::TSQLRest& Rest, TID ID);

// Every request of the base becomes `sgObsolete`: the accounts must be generated again.
void InvalidAllCompta(data::TSQLRest& aClient);
// The list of one sector, "(Secteur = ID)", the form the server reads.
std::string ListeSecteur(TID Secteur);
// Every sector as "(Secteur = ID)" terms joined by " or ", in the order read.
std::string ListeTousSecteur(data::TSQLRest& RestClient);

void Initialise(data::TSQLParametreGeneration& Param, TID UtilisateurID, TID ExerciceID, TID SecteurID);
// The whole fiscal year, all lines by operation date; written back when the row exists.
void DefautToutExercice(data::TSQLParametreGeneration& Param, data::TSQLRest& Client,
                        const data::TSQLExercices& Exercice);
void InitResultatGeneration(data::TSQLParametreGeneration& Param,
                            const foundation::TCountNvErreur& CountError);
// The state text into `MessageComplet`.
void InitMessageComplet(data::TSQLParametreGeneration& Param, const std::string& NomBase,
                        const std::string& UserName);

bool ExerciceCloture(const data::TSQLParametreGeneration& Param, data::TSQLRest& Rest);
bool ExisteExerciceNPlus1(const data::TSQLParametreGeneration& Param, data::TSQLRest& Rest);
bool EstUneBaseSectorisee(data::TSQLRest& FClient);
// The terminal official accounts of the year that give tax receipts, joined by ";".
std::string ListeComptesCerfa(const data::TSQLParametreGeneration& Param, data::TSQLRest& Rest);

// The where-clauses of the request, values written in by the program (IDs, ISO dates, 1/0 and
// the journal code), never taken from typed text. A prefix "e" qualifies the columns as "e.".
std::string GetWhereClause(const data::TSQLParametreGeneration& Param,
                           foundation::TContexteWhereClauseSet Params, const std::string& Prefix);
std::string GetEcritureWhere(const data::TSQLParametreGeneration& Param, const std::string& Prefix);
// The same for the stored request ID; raises kIntrouvable when there is none.
std::string GetEcritureWhere(data::TSQLRest& Rest, TID ID, const std::string& Prefix);
std::string GetEcritureClotureeWhere(const data::TSQLParametreGeneration& Param, const std::string& Prefix);
std::string PlanComptableOfficielWhere(const data::TSQLParametreGeneration& Param, bool CompteTerminal,
                                       const std::string& Prefix);
std::string PlanComptableOfficielUserWhere(const data::TSQLParametreGeneration& Param, bool CompteTerminal,
                                           const std::string& Prefix);
std::string GetPlanComptableOfficielHistoriqueWhere(const data::TSQLParametreGeneration& Param,
                                                    const std::string& Prefix, int DecaleExo);
std::string GetPlanComptableInterneWhere(const data::TSQLParametreGeneration& Param, bool Comptable,
                                         const std::string& Prefix);
std::string GetPlanComptableInterneUserWhere(const data::TSQLParametreGeneration& Param, bool Comptable,
                                             const std::string& Prefix);
std::string GetPlanComptableInterneHistoriqueWhere(const data::TSQLParametreGeneration& Param, bool Comptable,
                                                   const std::string& Prefix, int DecaleExo);
std::string PlanAnalytiqueWhere(const data::TSQLParametreGeneration& Param, const std::string& Prefix,
                                bool ForceEnGlobal);
std::string FiltreBudgetSectoriseSecteur1(const data::TSQLParametreGeneration& Param);

} // namespace ardela::accounting
