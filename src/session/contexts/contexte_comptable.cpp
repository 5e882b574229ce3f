/*
 * Builds the SQL conditions that limit accounting queries to a fiscal year, a sector and a user.
 * The clause methods read the three IDs through virtual getters, turn them into inline values with
 * InlineValue and place them in a pattern with Fragment, often wrapping the clause built so far in
 * a further condition. The chart tables set on the context decide whether the user and sector
 * conditions of the chart clauses appear. The same IDs also load the matching rows and test for
 * neighbouring years, and TContexteComptableSimple supplies them from plain fields.
 */
#include "session/contexts/contexte_comptable.h"

#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "data/sql/sql_placeholders.h"

#include <initializer_list>

namespace ardela::session {

using data::TSQLRest;

namespace {

// Fills a fragment: each "%" takes the next text of `parts` (a column prefix or the clause
// built so far), each "?" the next inline value.
std::string Fragment(const char* format, std::initializer_list<std::string> parts,
                     std::initializer_list<std::string> values)
{
    // With the part "e." and the value ":(2024):", "(%Exercice=?)" becomes
    // "(e.Exercice=:(2024):)". The iterators are not checked, so each list needs at least as many
    // entries as the pattern has marks. Inserted text is not scanned again, which lets a finished
    // clause be passed as a part.
    std::string text;
    auto part = parts.begin();
    auto value = values.begin();
    for (const char* c = format; *c != '\0'; ++c) {
        if (*c == '%') {
            text += *part++;
        } else if (*c == '?') {
            text += *value++;
        } else {
            text += *c;
        }
    }
    return text;
}

// The alias "e" gives "e."; an empty alias gives an empty text, so the column stands alone.
std::string ColumnPrefix(const std::string& alias)
{
    return alias.empty() ? std::string() : alias + ".";
}

// Each call reads a new row that the caller owns; null means that Retrieve failed.
template <typename T>
std::unique_ptr<T> LoadRow(TSQLRest& rest, TID id)
{
    auto row = std::make_unique<T>();
    if (!rest.Retrieve(id, *row)) {
        return nullptr;
    }
    return row;
}

bool ExisteExercice(TSQLRest& rest, TID id)
{
    // Only the ID column is requested, since the answer depends on whether a row comes back and
    // not on its content.
    return !rest.RetrieveList(data::TSQLExercices::StaticClass(), "Id=?", {id}, "ID").empty();
}

} // namespace

std::string InlineValue(std::int64_t value)
{
    return ":(" + std::to_string(value) + "):";
}

// A plain int argument would be ambiguous between this overload and the 64-bit one, hence the
// typed constants in the callers.
std::string InlineValue(bool value)
{
    return value ? ":(1):" : ":(0):";
}

// Pass a std::string object: a bare string literal converts to bool first and would select the
// overload above.
std::string InlineValue(const std::string& value)
{
    return ":(" + data::QuoteSqlText(value) + "):";
}

// The clause methods compare these pointers with the address of the per-user descriptors, so any
// other table counts as shared.
TContexteComptableCustom::TContexteComptableCustom()
    : FPlanComptableOfficiel(&data::TSQLPlanComptableOfficielUser::StaticClass()),
      FPlanComptableInterne(&data::TSQLPlanComptableInterneUser::StaticClass())
{}

std::string TContexteComptableCustom::GetWhereClause(TContexteWhereClauseSet Params,
                                                     const std::string& Prefix)
{
    using W = TContexteWhereClause;
    const std::string p = ColumnPrefix(Prefix);
    std::string clause;
    if (!Params.Empty()) {
        // The current year wins when both year members are in the set. The previous year is the ID
        // minus 1: 2024 gives 2023.
        if (Params.Contains(W::wcExercice)) {
            clause += Fragment("(%Exercice=?) and ", {p}, {InlineValue(GetExerciceID())});
        } else if (Params.Contains(W::wcExerciceNMoins1)) {
            clause += Fragment("(%Exercice=?) and ", {p}, {InlineValue(GetExerciceID() - 1)});
        }
        // wcSecteur adds the sector whatever its value; wcSecteurDefaut and wcSecteurAll add it
        // only above 1, so in sector 1 they leave the query open to all sectors.
        const TID secteur = GetSecteurID();
        if (Params.Contains(W::wcSecteur) ||
            ((Params.Contains(W::wcSecteurDefaut) || Params.Contains(W::wcSecteurAll)) && secteur > 1)) {
            clause += Fragment("(%Secteur=?) and ", {p}, {InlineValue(secteur)});
        }
        if (Params.Contains(W::wcUtilisateur)) {
            clause += Fragment("(%Utilisateur=?) and ", {p}, {InlineValue(GetUtilisateurID())});
        }
        // Each condition ends with " and ", five characters, so cutting five removes the last
        // joint. The clause is still empty when, for example, wcSecteurDefaut alone meets sector
        // 1; the size then stays 0.
        clause.resize(clause.size() >= 5 ? clause.size() - 5 : 0);
    }
    // An empty clause becomes a condition that is always true, so callers can append further
    // conditions without a special case.
    return clause.empty() ? "(1=1)" : "(" + clause + ")";
}

// For year 2024 and sector 3 the result is "(Secteur=:(3):) and (exercice=:(2024):)"; for sector 1
// only the year remains. There is no outer pair of parentheses, unlike in GetWhereClause.
std::string TContexteComptableCustom::SaisieWhere(const std::string& Prefix)
{
    const std::string p = ColumnPrefix(Prefix);
    std::string clause = Fragment("(%exercice=?)", {p}, {InlineValue(GetExerciceID())});
    if (GetSecteurID() > 1) {
        clause = Fragment("(%Secteur=?) and %", {p, clause}, {InlineValue(GetSecteurID())});
    }
    return clause;
}

// Neither sector nor user is limited here: the rows of the year with status 3 are taken across the
// whole base.
std::string TContexteComptableCustom::EcritureWhereGlobal(const std::string& Prefix)
{
    constexpr std::int64_t kStatusCloturee = 3;
    const std::string p = ColumnPrefix(Prefix);
    return Fragment("(%Exercice=?)and(%Status=?)", {p, p},
                    {InlineValue(GetExerciceID()), InlineValue(kStatusCloturee)});
}

std::string TContexteComptableCustom::FiltreBudgetSectoriseSecteur1()
{
    // The type in TID{1} selects the integer overload of InlineValue.
    return Fragment("(Exercice = ?) AND (Secteur<>?)", {},
                    {InlineValue(GetExerciceID()), InlineValue(TID{1})});
}

// The index has no effect on the text. ForceEnGlobal leaves the year alone, for tables that are
// not split by user and sector.
std::string TContexteComptableCustom::PlanAnalytiqueWherePrefix(TPlanAnalytiques /*Index*/,
                                                                const std::string& Prefix, bool ForceEnGlobal)
{
    const std::string p = ColumnPrefix(Prefix);
    std::string clause = Fragment("(%Exercice=?)", {p}, {InlineValue(GetExerciceID())});
    if (!ForceEnGlobal) {
        // The marks are filled in order, so the third one takes the clause built so far.
        clause = Fragment("(%Utilisateur=?) AND (%Secteur=?) AND %", {p, p, clause},
                          {InlineValue(GetUtilisateurID()), InlineValue(GetSecteurID())});
    }
    return clause;
}

std::string TContexteComptableCustom::GetPlanAnalytiqueWhere(TPlanAnalytiques Index)
{
    return PlanAnalytiqueWherePrefix(Index, {}, false);
}

// Conditions are added from the inside out. With Comptable set and the per-user table the order is
// user, sector, comptable, year; with a shared table the first two are absent.
std::string TContexteComptableCustom::PlanComptableInterneWherePrefix(bool Comptable,
                                                                      const std::string& Prefix)
{
    const std::string p = ColumnPrefix(Prefix);
    std::string clause = Fragment("(%Exercice=?)", {p}, {InlineValue(GetExerciceID())});
    if (Comptable) {
        clause = Fragment("(%comptable=?) and %", {p, clause}, {InlineValue(true)});
    }
    if (FPlanComptableInterne == &data::TSQLPlanComptableInterneUser::StaticClass()) {
        clause = Fragment("(%Utilisateur=?) and (%Secteur=?) and %", {p, p, clause},
                          {InlineValue(GetUtilisateurID()), InlineValue(GetSecteurID())});
    }
    return clause;
}

std::string TContexteComptableCustom::GetPlanComptableInterneWhere(bool Comptable)
{
    return PlanComptableInterneWherePrefix(Comptable, {});
}

// The history is limited by sector but not by user, whichever internal chart table is set.
std::string TContexteComptableCustom::PlanComptableInterneHistoriqueWherePrefix(bool Comptable,
                                                                                const std::string& Prefix)
{
    const std::string p = ColumnPrefix(Prefix);
    std::string clause = Fragment("(%Exercice=?) and (%Secteur=?)", {p, p},
                                  {InlineValue(GetExerciceID()), InlineValue(GetSecteurID())});
    if (Comptable) {
        clause = Fragment("(%comptable=?) and %", {p, clause}, {InlineValue(true)});
    }
    return clause;
}

std::string TContexteComptableCustom::GetPlanComptableInterneHistoriqueWhere(bool Comptable)
{
    return PlanComptableInterneHistoriqueWherePrefix(Comptable, {});
}

// The table set on the context must be the one queried, since it decides whether the user and
// sector columns are named.
std::string TContexteComptableCustom::PlanComptableOfficielWherePrefix(bool CompteTerminal,
                                                                       const std::string& Prefix)
{
    const std::string p = ColumnPrefix(Prefix);
    std::string clause = Fragment("(%Exercice=?)", {p}, {InlineValue(GetExerciceID())});
    if (FPlanComptableOfficiel == &data::TSQLPlanComptableOfficielUser::StaticClass()) {
        clause = Fragment("(%Utilisateur=?) and (%Secteur=?) and %", {p, p, clause},
                          {InlineValue(GetUtilisateurID()), InlineValue(GetSecteurID())});
    }
    if (CompteTerminal) {
        clause = Fragment("(%CompteTerminal=?) and %", {p, clause}, {InlineValue(true)});
    }
    return clause;
}

std::string TContexteComptableCustom::GetPlanComptableOfficielWhere(bool CompteTerminal)
{
    return PlanComptableOfficielWherePrefix(CompteTerminal, {});
}

// The result starts with a space: " (Secteur=:(3):) and (Exercice=:(2024):)" for sector 3 and year
// 2024.
std::string TContexteComptableCustom::PlanComptableOfficielHistoriqueWherePrefix(const std::string& Prefix)
{
    const std::string p = ColumnPrefix(Prefix);
    const std::string clause = Fragment("(%Exercice=?)", {p}, {InlineValue(GetExerciceID())});
    return Fragment(" (%Secteur=?) and %", {p, clause}, {InlineValue(GetSecteurID())});
}

std::string TContexteComptableCustom::PlanComptableOfficielHistoriqueWhere()
{
    return PlanComptableOfficielHistoriqueWherePrefix({});
}

std::unique_ptr<data::TSQLExercices> TContexteComptableCustom::GetExercice(TSQLRest& SQLRest)
{
    return LoadRow<data::TSQLExercices>(SQLRest, GetExerciceID());
}

std::unique_ptr<data::TSQLSecteur> TContexteComptableCustom::GetSecteur(TSQLRest& SQLRest)
{
    return LoadRow<data::TSQLSecteur>(SQLRest, GetSecteurID());
}

std::unique_ptr<data::TSQLUtilisateurBase> TContexteComptableCustom::GetUtilisateur(TSQLRest& SQLRest)
{
    return LoadRow<data::TSQLUtilisateurBase>(SQLRest, GetUtilisateurID());
}

// Neighbouring years are found by arithmetic on the ID, so this relies on IDs that follow each
// other by 1.
bool TContexteComptableCustom::ExisteExerciceNMoins1(TSQLRest& FClient)
{
    return ExisteExercice(FClient, GetExerciceID() - 1);
}

bool TContexteComptableCustom::ExisteExerciceNPlus1(TSQLRest& FClient)
{
    return ExisteExercice(FClient, GetExerciceID() + 1);
}

bool TContexteComptableCustom::EstUneBaseSectorisee(TSQLRest& FClient)
{
    const auto count = FClient.OneFieldValue("SELECT Count(ID) FROM Secteur");
    // A query without a result counts as sectorised, and the test of count comes first because it
    // guards the dereference.
    return !count || count->ToInt64() != 1;
}

// The third chart is also the fallback for a value outside the enumeration, so every path returns
// a descriptor. The two methods below follow the same pattern.
const foundation::ClassDescriptor& TContexteComptableCustom::GetPlanAnalytiqueGlobal(TPlanAnalytiques Index)
{
    switch (Index) {
    case TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU:
        return data::TSQLPlanAnalytique1::StaticClass();
    case TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM:
        return data::TSQLPlanAnalytique2::StaticClass();
    case TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR:
        break;
    }
    return data::TSQLPlanAnalytique3::StaticClass();
}

const foundation::ClassDescriptor& TContexteComptableCustom::GetPlanAnalytiqueUser(TPlanAnalytiques Index)
{
    switch (Index) {
    case TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU:
        return data::TSQLPlanAnalytique1User::StaticClass();
    case TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM:
        return data::TSQLPlanAnalytique2User::StaticClass();
    case TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR:
        break;
    }
    return data::TSQLPlanAnalytique3User::StaticClass();
}

const foundation::ClassDescriptor&
TContexteComptableCustom::GetPlanAnalytiqueHistorique(TPlanAnalytiques Index)
{
    switch (Index) {
    case TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU:
        return data::TSQLPlanAnalytique1Historique::StaticClass();
    case TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM:
        return data::TSQLPlanAnalytique2Historique::StaticClass();
    case TPlanAnalytiques::PLAN_ANALYTIQUE_LUCR:
        break;
    }
    return data::TSQLPlanAnalytique3Historique::StaticClass();
}

TContexteComptableSimple::TContexteComptableSimple(TID aUtilisateur, TID aSecteur, TID aExercice)
    : FUtilisateur(aUtilisateur), FSecteur(aSecteur), FExercice(aExercice)
{}

// Takes a snapshot: later changes to Contexte do not reach this object. The chart tables are not
// copied, so the new context starts with the per-user ones.
TContexteComptableSimple::TContexteComptableSimple(TContexteComptableCustom& Contexte)
    : FUtilisateur(Contexte.GetUtilisateurID()), FSecteur(Contexte.GetSecteurID()),
      FExercice(Contexte.GetExerciceID()), FUserName(Contexte.GetUserName())
{}

// From 2024, NMoinsCombien 2 gives 2022; nothing checks that this year exists. The name is carried
// over only for a user ID above 0.
std::unique_ptr<TContexteComptableSimple>
TContexteComptableSimple::CreateNMoins1(TContexteComptableCustom& ContexteN, int NMoinsCombien)
{
    auto contexte = std::make_unique<TContexteComptableSimple>(
        ContexteN.GetUtilisateurID(), ContexteN.GetSecteurID(), ContexteN.GetExerciceID() - NMoinsCombien);
    if (contexte->FUtilisateur > 0) {
        contexte->FUserName = ContexteN.GetUserName();
    }
    return contexte;
}

std::unique_ptr<TContexteComptableSimple>
TContexteComptableSimple::CreateFrom(TContexteComptableCustom& ContexteN)
{
    return CreateNMoins1(ContexteN, 0);
}

std::unique_ptr<TContexteComptableSimple>
TContexteComptableSimple::CreateNPlus1(TContexteComptableCustom& ContexteN)
{
    // Goes through the copying constructor, so the user name comes along whatever the user ID is.
    auto contexte = std::make_unique<TContexteComptableSimple>(ContexteN);
    contexte->FExercice += 1;
    return contexte;
}

bool TContexteComptableSimple::GetExerciceCloture()
{
    // Throws instead of returning false, so that an unknown state cannot pass for an open year.
    throw foundation::Error("Opération abstraite : TContexteComptableSimple.GetExerciceCloture");
}

} // namespace ardela::session
