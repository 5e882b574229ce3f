#pragma once

#include "accounting/charts/gestion_plan_server_ex.h"
#include "foundation/core/enum_set.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

// The groups of money columns of a chart row.
enum class TSoldeType { SoldeCourant, Budget };
constexpr TSoldeType LastMember(TSoldeType)
{
    return TSoldeType::Budget;
}
using TSoldeTypeSet = foundation::EnumSet<TSoldeType>;

// The chart tool of an open base: the chart server bound to one accounting context, so that the
// callers only name accounts, and the maintenance of the official chart (personal accounts and
// their free numbers, hidden parents, the repair of the tree, moves and merges of subtrees, money
// columns cleared or copied). Tables are always chart classes and every value is bound.
class TGestionPlan : public TGestionPlanServerEx {
public:
    // Nothing is owned.
    TGestionPlan(data::TSQLRest& SQLRest, data::TSQLRest& BaseParam, int IdTypeBase,
                 session::TContexteComptableCustom& Contexte, data::ISignatureService* aSigner);
    // Over the open base, its accounting context and its reference base.
    explicit TGestionPlan(session::IBaseComptable& ABase);

    using TGestionPlanServer::CompteTerminal;
    using TGestionPlanServer::CompteVisible;
    using TGestionPlanServer::GetNextNumPerso;
    void CompteVisible(const std::string& Compte, bool Visible);
    void CompteTerminal(const std::string& Compte, bool Terminal);
    bool ExistComptePO(const std::string& Compte);
    bool AddCompte(const std::string& Officiel, std::int64_t Perso, const std::string& Intitule,
                   bool AddToUsers);
    // The missing ancestors of the account, added hidden and not terminal.
    void AddComptePere(const std::string& Compte);
    // Perso < 1 takes the next personal number; the new number, empty when none was added.
    std::string AddComptePerso(const std::string& Officiel, std::int64_t Perso, const std::string& Intitule,
                               bool AddToUsers);
    // The uses and money of the official account go to a new personal sub-account of it.
    bool AddComptePersoEtDeplaceSoldeCompte(const std::string& Officiel, std::int64_t Perso,
                                            const std::string& Intitule);
    // Sets the parents of the official chart from the numbers (all rows with aForceAll, else those
    // whose parent is missing or not one character shorter) and adds the parents that lack.
    void CorrigeArborescenceOfficiel(bool aForceAll, std::vector<std::string>* aListCmptAdded);
    void UpdatePlanOrdreNiveau();
    // The terminal accounts below Parent, at any depth.
    std::int64_t GetListChildCompte(const std::string& Parent, const data::ClassDescriptor& Table,
                                    std::vector<std::string>& List);
    // The free personal numbers under Parent, as texts of the personal width.
    std::int64_t GetListNumPersoDisponible(const std::string& Parent, std::vector<std::string>& ListNumPerso);
    // The same given the account numbers in use.
    std::int64_t GetListNumPersoDisponible(const std::vector<std::string>& Numeros,
                                           std::vector<std::string>& ListNumPerso) const;
    // The first free personal number above start, -1 when none is left within the width.
    std::int64_t GetNextNumPerso(const std::vector<std::string>& Numeros, std::int64_t start) const;
    bool IsCompteReference(const std::string& Compte, bool IsTerminal);
    static bool isCompteParent(const std::string& ComptePere, const std::string& CompteFils);
    // Every row whose parent is the account or one that extends it.
    void SupprimeSousComptes(const std::string& compte, const data::ClassDescriptor& Table);
    void EffaceSoldeCompte(const std::string& compte, const data::ClassDescriptor& Table,
                           TSoldeTypeSet Soldes);
    static void ClearSoldes(data::TSQLRest& Rest, session::TContexteComptableCustom& Contexte,
                            const data::ClassDescriptor& Table, bool BudgetN);
    // The chosen columns of an official account copied onto an internal account.
    static void CopyPO2PI(data::TSQLRest& Rest, session::TContexteComptableCustom& Contexte,
                          const std::string& FromNum, const std::string& ToNum, TSoldeTypeSet Soldes);
    void FusionSoldeCompte(const std::string& CptSrc, const std::string& CptDst);
    // The terminal accounts under ParentSrc become personal sub-accounts of ParentDst; raises
    // foundation::EAbort on non-official arguments, too few free numbers or a failed addition.
    bool DeplaceArborescence(const std::string& ParentSrc, const std::string& ParentDst);
    // The uses and money of the terminal accounts below Parent end on Parent; they are deleted.
    void FusionneArborescence(const std::string& Parent);
    // The first ordering of a new base's charts: the users' copies ordered, and only the terminal
    // accounts of the internal chart visible.
    static void NouvelleBase(session::IBaseComptable& ABase);
    void NouvelleBase();
    // The official accounts the model lacks, and the personal accounts whose parent it lacks, are
    // visible exactly when they are terminal.
    static void UpdateVisibleNotReference(session::IBaseComptable& Base);
    void UpdateVisibleNotReference();
    std::string GetIntituleCompte(const data::ClassDescriptor& Table, const std::string& Numero);
    void SetComptePere(const std::string& Numero, const std::string& Pere);

private:
    session::TContexteComptableCustom& FContexte;
};

} // namespace ardela::accounting
