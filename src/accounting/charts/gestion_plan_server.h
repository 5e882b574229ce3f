#pragma once

#include "data/orm/sql_rest.h"
#include "foundation/errors/error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class ISignatureService;
class TPisteAudit;
class TSQLBatch;
class TSQLPlanComptableCustom;
class TSQLPlanComptableOfficiel;
enum class TPisteAuditRecordState;
} // namespace ardela::data

namespace ardela::session {
class TContexteComptableCustom;
}

namespace ardela::accounting {

// A table's SQL name and its columns that hold the number of an official or personal account.
using TListeChampsCompte = std::vector<std::pair<std::string, std::vector<std::string>>>;

class EGestionPlanServer : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The codes of EGestionPlanServer.
constexpr int kErreurParentNonOfficiel = 1;
constexpr int kErreurSansSignature = 2;
constexpr int kErreurNombreComptes = 3;
constexpr int kErreurEnvoiLot = 4;
constexpr int kErreurPlanInconnu = 5;

// The chart operations on the official accounts of one fiscal year of a member base and the
// per-user copies of its charts. The base type, read once, fixes the widths of official and
// personal account numbers. The operations that write the audit trail or re-sign rows need the
// base's signer.
class TGestionPlanServer {
public:
    explicit TGestionPlanServer(data::TSQLRest& SQLRest, data::ISignatureService* aSigner = nullptr);

    int TypeBase() const { return FtypeBase; }
    bool IsCompteOfficiel(const std::string& Compte) const;
    bool IsComptePerso(const std::string& Compte) const;
    // Officiel padded with "0" to the official width, then Perso on the personal width; Officiel
    // alone when Perso is not above 0.
    std::string EncodeCompteOfficiel(const std::string& Officiel, std::int64_t Perso) const;
    // Splits NumCpt into its official account and personal number (0: none). With
    // aGetFromTable the official part is the parent of the chart row of the context's year.
    static void DecodeCompteOfficiel(data::TSQLRest& aRest, session::TContexteComptableCustom& Contexte,
                                     const std::string& NumCpt, std::string& Officiel, std::int64_t& Perso,
                                     bool aGetFromTable);
    // The object's form never reads the parent from the table, whatever aGetFromTable is.
    void DecodeCompteOfficiel(session::TContexteComptableCustom& Contexte, const std::string& NumCpt,
                              std::string& Officiel, std::int64_t& Perso, bool aGetFromTable);
    // One more than the highest personal number in use under the official account Parent, or 1.
    std::int64_t GetNextNumPerso(session::TContexteComptableCustom& aCtxt, const std::string& Parent);
    // The account-number columns of the base's tables, in model order; the charts' own rows,
    // their keywords and their links are the account, not uses of it.
    void ListeChampsCompte(TListeChampsCompte& aListe) const;
    // Rows that use the account, once per column that holds it; tables with a fiscal year are
    // read in the context's year only.
    std::int64_t CountUsageComptePO(session::TContexteComptableCustom& aCtxt, const std::string& Compte);
    // Rebuilds `Niveau` and `Ordre` of a chart table under a where-clause (see TPlanTree).
    void ReconstruitArbre(const data::ClassDescriptor& aTable, const std::string& aWhere,
                          const std::vector<foundation::Value>& aValues = {});
    // The tree order of one user's copy (official or internal) in one sector and year.
    void ReconstruitArbreUser(const data::ClassDescriptor& aPlan, session::TContexteComptableCustom& aCtxt);

    // Per-user copies (gestion_plan_users.cpp).
    // Adds to the current user's copies of the five charts of the context's year and sector the
    // accounts they lack; a failure is raised, the batches already sent stay.
    void PrepareAllPlans(session::TContexteComptableCustom& aContexte, bool DropBefore,
                         foundation::TProgress* p = nullptr);
    void Internal_PreparePlanOfficielUser(session::TContexteComptableCustom& aContexte, bool DropBefore,
                                          foundation::TProgress* p);
    void Internal_PreparePlanInterneUser(session::TContexteComptableCustom& aContexte, bool DropBefore,
                                         foundation::TProgress* p);
    void Internal_PreparePlanAnalytiqueUser(session::TContexteComptableCustom& aContexte, bool DropBefore,
                                            foundation::TProgress* p);
    void PreparePlanUser(session::TContexteComptableCustom& aContexte, const data::ClassDescriptor& aSource,
                         foundation::TProgress* p, const std::string& aWhereDest,
                         const std::string& aWhereSource, const data::ClassDescriptor& aDest);
    // Sends the shared accounts changed since the newest copy row to every user and sector that
    // has a copy, then reorders the copies.
    void UpdateComptesTSQLPLanCompteOfficielUser(session::TContexteComptableCustom& Contexte,
                                                 foundation::TProgress* aP = nullptr);
    void UpdateComptesTSQLPlanCompteInterneUser(session::TContexteComptableCustom& Contexte,
                                                foundation::TProgress* aP = nullptr);
    // Sends one official or internal account to every user copy, then reorders the copies.
    void AddCompte_Users(const data::TSQLPlanComptableCustom& aCompte,
                         session::TContexteComptableCustom& Contexte);
    static bool ExistePlanComptableUser(data::TSQLRest& FSQLRest, data::TID UtilisateurID,
                                        data::TID ExerciceID);
    // Replaces the official copies of the users for the year by every account of the year in
    // every sector, all or nothing.
    static void EffaceEtRecontruitPlanOfficielUser(data::TSQLRest& RestClient,
                                                   const std::vector<data::TID>& ListeUtilisateurID,
                                                   data::TID Exercice);
    // The tree order of that per-user chart for every user and every sector of the year.
    void UpdatePlanAllUserOrdreNiveau(const data::ClassDescriptor& aPlan, data::TID ExerciceID,
                                      foundation::TProgress* aP = nullptr);

    // Account operations (gestion_plan_comptes.cpp).
    bool ExistCompte(const data::ClassDescriptor& aPlan, session::TContexteComptableCustom& aCtxt,
                     const std::string& aNumCompte);
    // The official row of the year; its ID is 0 when there is none.
    std::unique_ptr<data::TSQLPlanComptableOfficiel>
    GetCompteOfficiel(session::TContexteComptableCustom& aCtxt, const std::string& aNumCompte);
    std::string CompteParentPO(session::TContexteComptableCustom& aCtxt, const std::string& Compte);
    std::int64_t CountChildComptePO(session::TContexteComptableCustom& aCtxt, const std::string& Compte);
    void CompteVisible(const data::ClassDescriptor& aTSQLPlan, session::TContexteComptableCustom& Contexte,
                       const std::string& Compte, bool Visible);
    void CompteTerminal(const data::ClassDescriptor& aTSQLPlan, session::TContexteComptableCustom& Contexte,
                        const std::string& Compte, bool Terminal);
    // Sets the tax-receipt flag and re-stamps the account's entries; nothing without the account.
    void ComptePO_SetRecuFiscal(const std::string& aNumCompte, bool aNewValue,
                                session::TContexteComptableCustom& aCtxt,
                                foundation::TProgress* aP = nullptr);
    // Every use of CptSrc becomes CptDst, audited and re-signed, all or nothing; a failure is
    // raised once nothing is left changed.
    void RemplaceComptePO(session::TContexteComptableCustom& aCtxt, const std::string& CptSrc,
                          const std::string& CptDst);
    // Moves the money columns of the source row onto the destination (added with Fusion).
    void DeplaceSoldeComptePO(session::TContexteComptableCustom& aCtxt, const std::string& CptSrc,
                              const std::string& CptDst, bool Fusion);
    // Uses, then balances, then the source deleted (SuppSrc) or hidden, then the destination
    // visible and terminal exactly when it has no child, in the copies too: all or nothing.
    void DeplaceComptePO(session::TContexteComptableCustom& aCtxt, const std::string& CptSrc,
                         const std::string& CptDst, bool Cumul, bool SuppSrc);
    // Every other account of the year whose number extends Parent becomes its direct child.
    void RattacheDescendants(const data::ClassDescriptor& aPlan, session::TContexteComptableCustom& Contexte,
                             const std::string& Parent);
    // Deletes the account of the year; its children go to its parent, in the copies too.
    // In the chart and in every user's copy of the year, with Ancetre (when given) made visible
    // and terminal once it has no child left: all or nothing.
    void EffaceComptePO(session::TContexteComptableCustom& aCtxt, const std::string& Compte,
                        const std::string& Ancetre = {});
    static data::TID AuditRecordUpdate(data::TSQLRest& aRest, data::ISignatureService& aSigner,
                                       session::TContexteComptableCustom& aCtxt,
                                       const std::string& aDescription, const data::TSQLRecord& aNewRec,
                                       const data::TSQLRecord& aOldRec, const std::string& aTableName);
    static data::TID AuditPlanCompteChange(data::TSQLRest& aRest, data::ISignatureService& aSigner,
                                           session::TContexteComptableCustom& aCtxt, data::TID aID,
                                           const std::string& aNumCompte, const std::string& aTableName,
                                           data::TPisteAuditRecordState aState);

protected:
    data::TSQLRest& Rest() const { return FSQLRest; }
    data::ISignatureService& Signer() const;

private:
    // The rewrites of every use of CptSrc, each with its audit row.
    void AjouteRemplacement(data::TSQLBatch& aBatch, data::TPisteAudit& aPiste,
                            session::TContexteComptableCustom& aCtxt, const std::string& CptSrc,
                            const std::string& CptDst);
    // The deletion of the row, its children given to its parent, in the copies too.
    void AjouteEffacement(data::TSQLBatch& aBatch, data::TPisteAudit& aPiste,
                          session::TContexteComptableCustom& aCtxt,
                          const data::TSQLPlanComptableOfficiel& aCompte);
    // The account visible and terminal exactly when Terminal, in the copies too.
    void AjouteTerminal(data::TSQLBatch& aBatch, data::TPisteAudit& aPiste,
                        session::TContexteComptableCustom& aCtxt, data::TSQLPlanComptableOfficiel& aCompte,
                        const data::TSQLRecord& aAvant, bool Terminal);
    static void DeplaceSolde(data::TSQLRecord* aSource, data::TSQLRecord* aDestination,
                             const std::string& CptSrc, const std::string& CptDst, bool Fusion);
    // Raises aErreur when the store refused the batch.
    static void EnvoieLot(data::TSQLBatch& aBatch, data::TPisteAudit& aPiste, const std::string& aQuoi,
                          const std::string& aErreur);

    data::TSQLRest& FSQLRest;
    data::ISignatureService* FSigner;
    int FtypeBase;
};

} // namespace ardela::accounting
