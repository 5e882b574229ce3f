#pragma once

#include "data/orm/sql_record.h"
#include "foundation/core/enum_set.h"
#include "foundation/descriptors/descriptor.h"

#include <memory>
#include <string>

namespace ardela::data {
class TSQLRest;
class TSQLExercices;
class TSQLSecteur;
class TSQLUtilisateurBase;
} // namespace ardela::data

namespace ardela::session {

using data::TID;

enum class TContexteWhereClause {
    wcExercice,
    wcExerciceNMoins1,
    wcSecteur,
    wcSecteurDefaut,
    wcSecteurAll,
    wcUtilisateur,
};
constexpr TContexteWhereClause LastMember(TContexteWhereClause)
{
    return TContexteWhereClause::wcUtilisateur;
}
using TContexteWhereClauseSet = foundation::EnumSet<TContexteWhereClause>;

// The analytic charts; the three share their clause.
enum class TPlanAnalytiques { PLAN_ANALYTIQUE_LIEU, PLAN_ANALYTIQUE_ANIM, PLAN_ANALYTIQUE_LUCR };

// An accounting query is limited to one fiscal year, one sector and, for the user's copies of
// the charts, one user: the context carries the three IDs and builds the clauses (without the
// word WHERE) with the values inline.
class TContexteComptableCustom {
public:
    TContexteComptableCustom();
    virtual ~TContexteComptableCustom() = default;
    TContexteComptableCustom(const TContexteComptableCustom&) = delete;
    TContexteComptableCustom& operator=(const TContexteComptableCustom&) = delete;

    virtual TID GetExerciceID() = 0;
    virtual TID GetSecteurID() = 0;
    virtual TID GetUtilisateurID() = 0;
    virtual bool GetExerciceCloture() = 0;
    virtual void SetExerciceID(TID value) = 0;
    virtual void SetSecteurID(TID value) = 0;
    virtual void SetUtilisateurID(TID value) = 0;
    virtual std::string GetUserName() = 0;
    virtual void SetUserName(const std::string& value) = 0;

    // The table of the official (internal) chart: the per-user copy unless a caller sets the
    // shared table, which drops the user and sector conditions.
    const foundation::ClassDescriptor* PlanComptableOfficiel() const { return FPlanComptableOfficiel; }
    void SetPlanComptableOfficiel(const foundation::ClassDescriptor& table)
    {
        FPlanComptableOfficiel = &table;
    }
    const foundation::ClassDescriptor* PlanComptableInterne() const { return FPlanComptableInterne; }
    void SetPlanComptableInterne(const foundation::ClassDescriptor& table) { FPlanComptableInterne = &table; }

    // Prefix: a table alias, or empty.
    std::string GetWhereClause(TContexteWhereClauseSet Params, const std::string& Prefix = {});
    std::string SaisieWhere(const std::string& Prefix = {});
    std::string EcritureWhereGlobal(const std::string& Prefix = {});
    std::string FiltreBudgetSectoriseSecteur1();
    std::string PlanAnalytiqueWherePrefix(TPlanAnalytiques Index, const std::string& Prefix,
                                          bool ForceEnGlobal);
    std::string GetPlanAnalytiqueWhere(TPlanAnalytiques Index);
    std::string PlanComptableInterneWherePrefix(bool Comptable, const std::string& Prefix);
    std::string GetPlanComptableInterneWhere(bool Comptable);
    std::string PlanComptableInterneHistoriqueWherePrefix(bool Comptable, const std::string& Prefix);
    std::string GetPlanComptableInterneHistoriqueWhere(bool Comptable);
    std::string PlanComptableOfficielWherePrefix(bool CompteTerminal, const std::string& Prefix);
    std::string GetPlanComptableOfficielWhere(bool CompteTerminal);
    std::string PlanComptableOfficielHistoriqueWherePrefix(const std::string& Prefix);
    std::string PlanComptableOfficielHistoriqueWhere();

    // New rows loaded by the context's IDs; none when the row does not exist.
    std::unique_ptr<data::TSQLExercices> GetExercice(data::TSQLRest& SQLRest);
    std::unique_ptr<data::TSQLSecteur> GetSecteur(data::TSQLRest& SQLRest);
    std::unique_ptr<data::TSQLUtilisateurBase> GetUtilisateur(data::TSQLRest& SQLRest);
    bool ExisteExerciceNMoins1(data::TSQLRest& FClient);
    bool ExisteExerciceNPlus1(data::TSQLRest& FClient);
    // False only when table Secteur holds exactly one row.
    bool EstUneBaseSectorisee(data::TSQLRest& FClient);

    static const foundation::ClassDescriptor& GetPlanAnalytiqueGlobal(TPlanAnalytiques Index);
    static const foundation::ClassDescriptor& GetPlanAnalytiqueUser(TPlanAnalytiques Index);
    static const foundation::ClassDescriptor& GetPlanAnalytiqueHistorique(TPlanAnalytiques Index);

private:
    const foundation::ClassDescriptor* FPlanComptableOfficiel;
    const foundation::ClassDescriptor* FPlanComptableInterne;
};

// An inline value of the ORM: ":(" value "):", a text between single quotes with each quote
// inside doubled.
std::string InlineValue(std::int64_t value);
std::string InlineValue(bool value);
std::string InlineValue(const std::string& value);

// A free-standing context holding its own IDs (another fiscal year, a fixed sector).
class TContexteComptableSimple : public TContexteComptableCustom {
public:
    TContexteComptableSimple(TID aUtilisateur, TID aSecteur, TID aExercice);
    explicit TContexteComptableSimple(TContexteComptableCustom& Contexte);
    static std::unique_ptr<TContexteComptableSimple> CreateNMoins1(TContexteComptableCustom& ContexteN,
                                                                   int NMoinsCombien);
    static std::unique_ptr<TContexteComptableSimple> CreateFrom(TContexteComptableCustom& ContexteN);
    static std::unique_ptr<TContexteComptableSimple> CreateNPlus1(TContexteComptableCustom& ContexteN);

    TID GetExerciceID() override { return FExercice; }
    TID GetSecteurID() override { return FSecteur; }
    TID GetUtilisateurID() override { return FUtilisateur; }
    // A simple context does not know its year's state.
    bool GetExerciceCloture() override;
    void SetExerciceID(TID value) override { FExercice = value; }
    void SetSecteurID(TID value) override { FSecteur = value; }
    void SetUtilisateurID(TID value) override { FUtilisateur = value; }
    std::string GetUserName() override { return FUserName; }
    void SetUserName(const std::string& value) override { FUserName = value; }

private:
    TID FUtilisateur;
    TID FSecteur;
    TID FExercice;
    std::string FUserName;
};

} // namespace ardela::session
