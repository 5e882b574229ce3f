/*
 * Checks, character for character, the SQL conditions that an accounting context writes from its
 * user, sector and year, using the simple context, which needs no base. One table covers the
 * general clause and a second the specialised builders; the other tests cover the shared charts,
 * quoting and the contexts derived for other years. Values are inlined in the form :(4): and an
 * alias, when given, prefixes the column names. Spacing and letter case are part of the expected
 * strings, so a change of layout alone fails here.
 */
#include "session/contexts/contexte_comptable.h"

#include "data/model/records_member_base.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

using W = TContexteWhereClause;

struct WhereCase {
    TContexteWhereClauseSet params;
    TID secteur;
    TID utilisateur;
    std::string alias;
    std::string expected;
};

TEST(ContexteComptableTest, GetWhereClauseForEachSetSectorUserAndAlias)
{
    // Conditions come out in the order year, sector, user, each in its own parentheses and the
    // whole in one more pair; with none left the clause is (1=1), which can still be combined with
    // others. wcSecteur names the sector even when it is 1, whereas wcSecteurDefaut and
    // wcSecteurAll then drop it. When both years are asked for, the current one wins: 4, not 3.
    const std::vector<WhereCase> cases = {
        {{}, 2, 7, "", "(1=1)"},
        {{}, 2, 7, "E", "(1=1)"},
        {{W::wcExercice}, 1, 7, "", "((Exercice=:(4):))"},
        {{W::wcExercice}, 2, 7, "S", "((S.Exercice=:(4):))"},
        {{W::wcExerciceNMoins1}, 2, 7, "", "((Exercice=:(3):))"},
        {{W::wcExercice, W::wcExerciceNMoins1}, 2, 7, "", "((Exercice=:(4):))"},
        {{W::wcExercice, W::wcSecteurDefaut}, 2, 7, "E", "((E.Exercice=:(4):) and (E.Secteur=:(2):))"},
        {{W::wcExercice, W::wcSecteurDefaut}, 1, 7, "E", "((E.Exercice=:(4):))"},
        {{W::wcSecteur}, 1, 7, "", "((Secteur=:(1):))"},
        {{W::wcSecteur}, 3, 7, "A", "((A.Secteur=:(3):))"},
        {{W::wcSecteurDefaut}, 1, 7, "", "(1=1)"},
        {{W::wcSecteurAll}, 1, 7, "", "(1=1)"},
        {{W::wcSecteurAll}, 2, 7, "", "((Secteur=:(2):))"},
        {{W::wcUtilisateur}, 1, 7, "", "((Utilisateur=:(7):))"},
        {{W::wcUtilisateur}, 1, -1, "U", "((U.Utilisateur=:(-1):))"},
        {{W::wcExercice, W::wcSecteur, W::wcUtilisateur},
         1,
         -1,
         "",
         "((Exercice=:(4):) and (Secteur=:(1):) and (Utilisateur=:(-1):))"},
        {{W::wcExerciceNMoins1, W::wcSecteurDefaut, W::wcUtilisateur},
         2,
         7,
         "P",
         "((P.Exercice=:(3):) and (P.Secteur=:(2):) and (P.Utilisateur=:(7):))"},
        {{W::wcExercice, W::wcSecteurAll, W::wcUtilisateur},
         1,
         7,
         "",
         "((Exercice=:(4):) and (Utilisateur=:(7):))"},
    };
    for (const auto& c : cases) {
        // The constructor takes the user before the sector, the reverse of the table's columns;
        // both are TID, so a swap would compile.
        TContexteComptableSimple contexte(c.utilisateur, c.secteur, 4);
        EXPECT_EQ(contexte.GetWhereClause(c.params, c.alias), c.expected)
            << "sector " << c.secteur << ", user " << c.utilisateur << ", alias '" << c.alias << "'";
    }
}

TEST(ContexteComptableTest, TheYearBeforeTheFirstIsZero)
{
    TContexteComptableSimple contexte(7, 2, 1);
    // The year before is the ID minus one: 1 gives 0, and the condition is still written rather
    // than dropped.
    EXPECT_EQ(contexte.GetWhereClause({W::wcExerciceNMoins1}), "((Exercice=:(0):))");
}

struct BuilderCase {
    const char* name;
    TID secteur;
    TID utilisateur;
    // A plain function pointer, so the lambdas below cannot capture anything.
    std::string (*build)(TContexteComptableCustom&);
    std::string expected;
};

TEST(ContexteComptableTest, SpecialisedBuildersWrapTheClauseBuiltSoFar)
{
    using C = TContexteComptableCustom;
    using P = TPlanAnalytiques;
    // SaisieWhere leaves the sector out for sector 1, but the chart builders keep it even then.
    // The global forms leave out user and sector, and FiltreBudgetSectoriseSecteur1 compares with
    // the constant 1 although the context is on sector 2. The place of the flag differs too:
    // CompteTerminal leads its clause, while comptable sits between sector and year in
    // GetPlanComptableInterneWhere.
    const std::vector<BuilderCase> cases = {
        {"SaisieWhere sector 1", 1, 7, [](C& c) { return c.SaisieWhere(); }, "(exercice=:(4):)"},
        {"SaisieWhere sector 3", 3, 7, [](C& c) { return c.SaisieWhere("S"); },
         "(S.Secteur=:(3):) and (S.exercice=:(4):)"},
        {"EcritureWhereGlobal", 2, 7, [](C& c) { return c.EcritureWhereGlobal("E"); },
         "(E.Exercice=:(4):)and(E.Status=:(3):)"},
        {"FiltreBudgetSectoriseSecteur1", 2, 7, [](C& c) { return c.FiltreBudgetSectoriseSecteur1(); },
         "(Exercice = :(4):) AND (Secteur<>:(1):)"},
        {"GetPlanAnalytiqueWhere", 2, 7,
         [](C& c) { return c.GetPlanAnalytiqueWhere(P::PLAN_ANALYTIQUE_ANIM); },
         "(Utilisateur=:(7):) AND (Secteur=:(2):) AND (Exercice=:(4):)"},
        {"PlanAnalytiqueWherePrefix global", 2, -1,
         [](C& c) { return c.PlanAnalytiqueWherePrefix(P::PLAN_ANALYTIQUE_LUCR, "A", true); },
         "(A.Exercice=:(4):)"},
        {"GetPlanComptableInterneWhere comptable", 2, -1,
         [](C& c) { return c.GetPlanComptableInterneWhere(true); },
         "(Utilisateur=:(-1):) and (Secteur=:(2):) and (comptable=:(1):) and (Exercice=:(4):)"},
        {"PlanComptableInterneWherePrefix", 1, 7,
         [](C& c) { return c.PlanComptableInterneWherePrefix(false, "I"); },
         "(I.Utilisateur=:(7):) and (I.Secteur=:(1):) and (I.Exercice=:(4):)"},
        {"GetPlanComptableInterneHistoriqueWhere", 2, 7,
         [](C& c) { return c.GetPlanComptableInterneHistoriqueWhere(true); },
         "(comptable=:(1):) and (Exercice=:(4):) and (Secteur=:(2):)"},
        {"GetPlanComptableOfficielWhere terminal", 2, 7,
         [](C& c) { return c.GetPlanComptableOfficielWhere(true); },
         "(CompteTerminal=:(1):) and (Utilisateur=:(7):) and (Secteur=:(2):) and (Exercice=:(4):)"},
        {"PlanComptableOfficielWherePrefix", 1, -1,
         [](C& c) { return c.PlanComptableOfficielWherePrefix(false, "O"); },
         "(O.Utilisateur=:(-1):) and (O.Secteur=:(1):) and (O.Exercice=:(4):)"},
        {"PlanComptableOfficielHistoriqueWhere", 2, 7,
         [](C& c) { return c.PlanComptableOfficielHistoriqueWhere(); },
         " (Secteur=:(2):) and (Exercice=:(4):)"},
    };
    for (const auto& c : cases) {
        TContexteComptableSimple contexte(c.utilisateur, c.secteur, 4);
        EXPECT_EQ(c.build(contexte), c.expected) << c.name;
    }
}

TEST(ContexteComptableTest, TheSharedChartsDropTheUserAndSectorConditions)
{
    // With the default charts, user 7 and sector 2 would both appear, as in the table above; once
    // the shared classes are set, only the flag and the year remain.
    TContexteComptableSimple contexte(7, 2, 4);
    contexte.SetPlanComptableOfficiel(data::TSQLPlanComptableOfficiel::StaticClass());
    contexte.SetPlanComptableInterne(data::TSQLPlanComptableInterne::StaticClass());
    EXPECT_EQ(contexte.GetPlanComptableOfficielWhere(true), "(CompteTerminal=:(1):) and (Exercice=:(4):)");
    EXPECT_EQ(contexte.GetPlanComptableInterneWhere(true), "(comptable=:(1):) and (Exercice=:(4):)");
}

TEST(ContexteComptableTest, InlineTextsDoubleTheirQuotes)
{
    EXPECT_EQ(InlineValue(std::string("l'été")), ":('l''été'):");
    // The quote inside is doubled, so the embedded '): no longer ends the literal; only the last
    // one does.
    EXPECT_EQ(InlineValue(std::string("x'):) or (1=1")), ":('x''):) or (1=1'):");
}

TEST(ContexteComptableTest, OtherYearsKeepUserAndSector)
{
    TContexteComptableSimple n(7, 2, 5);
    n.SetUserName("marie@asso.fr");
    // The second argument is the number of years to go back: 5 - 2 = 3. CreateNPlus1 below, called
    // without one, moves by a single year: 3 + 1 = 4.
    const auto nMoins2 = TContexteComptableSimple::CreateNMoins1(n, 2);
    EXPECT_EQ(nMoins2->GetExerciceID(), 3);
    EXPECT_EQ(nMoins2->GetUtilisateurID(), 7);
    EXPECT_EQ(nMoins2->GetSecteurID(), 2);
    EXPECT_EQ(nMoins2->GetUserName(), "marie@asso.fr");
    const auto nPlus1 = TContexteComptableSimple::CreateNPlus1(*nMoins2);
    EXPECT_EQ(nPlus1->GetExerciceID(), 4);
    EXPECT_EQ(nPlus1->GetUserName(), "marie@asso.fr");

    TContexteComptableSimple fake(-1, 2, 5);
    fake.SetUserName("nobody");
    // The name is not carried over when the user ID is -1, unlike the copies of user 7 above.
    EXPECT_EQ(TContexteComptableSimple::CreateFrom(fake)->GetUserName(), "");
    EXPECT_THROW(fake.GetExerciceCloture(), foundation::Error);
}

} // namespace
} // namespace ardela::session
