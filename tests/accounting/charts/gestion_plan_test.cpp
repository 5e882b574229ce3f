// The chart maintenance of an open base: personal accounts and their free numbers within the
// width of the base type, hidden parents, the repair of the official tree, moves and merges of
// subtrees, and money columns cleared or copied; values in its SQL stay values.
#include "accounting/charts/gestion_plan.h"

#include "data/model/records_config.h"
#include "foundation/core/error_ardela.h"
#include "plan_fixture.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"

#include <gmock/gmock.h>

namespace ardela::accounting {
namespace {

using data::TSQLPlanComptableOfficiel;
using foundation::Money;
using foundation::Value;
using session::TSQLPlanOfficielComplet;
using ::testing::ElementsAre;
using testing::kExercice;

// The chart is in rest_ and the reference model in bp_, and both start without accounts. A test
// that needs a chart fills it with Compte() or PlanClassique(), while Plan() adds the model rows
// and builds the tool.
class GestionPlan : public testing::PlanFixture {
protected:
    GestionPlan()
    {
        bp_.CreateMissingTables();
        Secteurs(1);
        Utilisateur("rose", {1});
        contexte_.SetUserName("rose");
    }

    // The chart tool of a base of that type, whose model is the official accounts given.
    TGestionPlan& Plan(int typeBase, const std::vector<std::string>& modele)
    {
        data::TSQLConfig::SetValeur(rest_, signer_, "Base.TypeBase", 0, 0, "", "",
                                    Value(std::int64_t{typeBase}));
        // Model rows pile up when Plan() is called again in the same test, since nothing here
        // removes the earlier ones.
        for (const auto& numero : modele) {
            TSQLPlanOfficielComplet ligne;
            ligne.IdTypeBase = typeBase;
            ligne.Numero = numero;
            ligne.ComptePere = numero.substr(0, numero.size() - 1);
            ligne.Intitule = "Modèle " + numero;
            // Four characters or more make a model account terminal, so 6061 is terminal and 606
            // is not. Expectations on terminal and reference accounts further down depend on this
            // cut.
            ligne.CompteTerminal = numero.size() >= 4;
            bp_.Add(ligne);
        }
        // Replaces the tool of an earlier call, whose reference is then no longer valid.
        plan_ = std::make_unique<TGestionPlan>(rest_, bp_, typeBase, contexte_, &signer_);
        return *plan_;
    }
    TSQLPlanComptableOfficiel Officiel(const std::string& numero)
    {
        TSQLPlanComptableOfficiel compte;
        rest_.Retrieve("(Numero=?) and (Exercice=?)", {Value(numero), Value(kExercice)}, compte);
        return compte;
    }
    bool Existe(const std::string& numero) { return Officiel(numero).ID != 0; }
    std::vector<std::string> Arbre()
    {
        std::vector<std::string> numeros;
        for (const auto& compte : rest_.RetrieveRows<TSQLPlanComptableOfficiel>(
                 "(Exercice=?) ORDER BY Numero", {Value(kExercice)})) {
            numeros.push_back(compte.Numero + ":" + compte.ComptePere);
        }
        return numeros;
    }
    // The account must already be in the chart, as the row is read, changed and written back. The
    // credit goes into both TotalCredit and SoldeCourant.
    void Argent(const std::string& numero, std::int64_t budget, std::int64_t credit)
    {
        auto compte = Officiel(numero);
        compte.Budget = Money::FromUnits(budget);
        compte.TotalCredit = Money::FromUnits(credit);
        compte.SoldeCourant = Money::FromUnits(credit);
        rest_.Update(compte);
    }
    data::TID Saisie(const std::string& codeArticle)
    {
        data::TSQLSaisie saisie;
        saisie.CodeArticle = codeArticle;
        saisie.Exercice.value = kExercice;
        return rest_.Add(saisie);
    }
    // The classic chart 6 > 60 > 606 > 6061, 6064 and 4 > 41 > 411.
    void PlanClassique()
    {
        Compte("4", "", false);
        Compte("41", "4", false);
        Compte("411", "41", true);
        Compte("6", "", false);
        Compte("60", "6", false);
        Compte("606", "60", false);
        Compte("6061", "606", true);
        Compte("6064", "606", true);
        Compte("607", "60", true);
    }

    data::TSQLRestLocal bp_{":memory:", session::CreateModelBaseParametrage("BP")};
    session::TContexteComptableSimple contexte_{1, 1, kExercice};
    std::unique_ptr<TGestionPlan> plan_;
};

TEST_F(GestionPlan, FreePersonalNumbersStayWithinTheWidthOfTheBaseType)
{
    struct Cas {
        int typeBase;
        std::vector<std::string> utilises;
        std::int64_t libres;
        std::string premier, dernier;
    };
    // Of 9999 numbers on four digits, 1, 2 and 5 are taken, which leaves 9996 from 0003 on; on
    // three digits 999 become 996. The 411 in the list carries no personal number and takes none
    // away.
    const std::vector<Cas> cas = {
        {0, {"4110000001", "4110000002", "4110000005", "411"}, 9996, "0003", "9999"},
        {20, {"4110000001", "4110000002", "4110000005", "411"}, 996, "003", "999"},
        {0, {}, 9999, "0001", "9999"},
        {20, {}, 999, "001", "999"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.typeBase);
        auto& plan = Plan(c.typeBase, {});
        std::vector<std::string> libres;
        ASSERT_EQ(plan.GetListNumPersoDisponible(c.utilises, libres), c.libres);
        EXPECT_EQ(libres.front(), c.premier);
        EXPECT_EQ(libres.back(), c.dernier);
        if (!c.utilises.empty()) {
            EXPECT_THAT(libres, ::testing::Not(::testing::Contains(c.typeBase == 20 ? "005" : "0005")));
        }
    }

    struct Suivant {
        int typeBase;
        std::vector<std::string> utilises;
        std::int64_t depart, attendu;
    };
    // The search begins just above depart. From 2, number 3 is taken and 4 is returned; from 9998,
    // the one candidate 9999 is taken and the answer is -1. From 9999 no candidate is left at all.
    const std::vector<Suivant> suivants = {
        {0, {"4110000001", "4110000002", "4110000003"}, 2, 4},
        {0, {}, 0, 1},
        {0, {"4110009999"}, 9998, -1},
        {0, {"4110000001"}, 9999, -1},
        {20, {"4110000001", "4110000002", "4110000003"}, 2, 4},
        {20, {"4110000999"}, 998, -1},
        {20, {"4110000001"}, 999, -1},
    };
    for (const auto& s : suivants) {
        SCOPED_TRACE(std::to_string(s.typeBase) + " from " + std::to_string(s.depart));
        EXPECT_EQ(Plan(s.typeBase, {}).GetNextNumPerso(s.utilises, s.depart), s.attendu);
    }
}

TEST_F(GestionPlan, APersonalNumberPastTheWidthOfTheBaseTypeIsRefused)
{
    // A perso of 0 asks for the next number, so with 4110000007 in the chart the result is
    // 4110000008.
    struct Cas {
        const char* nom;
        int typeBase;
        std::vector<std::string> dejaLa; // personal accounts of 411 in the chart
        std::int64_t perso;
        std::string attendu; // empty: refused
    };
    // 6/4 and 7/3 are the official and personal widths. 10000 needs five digits and would make an
    // eleven-digit number, 41100010000, so AddComptePerso refuses it; 1000 is likewise one digit
    // too many on 7/3.
    const std::vector<Cas> cas = {
        {"the last number of 6/4", 0, {}, 9999, "4110009999"},
        {"past the width of 6/4", 0, {}, 10000, ""},
        {"the next after the last of 6/4", 0, {"4110009999"}, 0, ""},
        {"the next one of 6/4", 0, {"4110000007"}, 0, "4110000008"},
        {"the last number of 7/3", 20, {}, 999, "4110000999"},
        {"past the width of 7/3", 20, {}, 1000, ""},
        {"the next after the last of 7/3", 20, {"4110000999"}, 0, ""},
        {"the next one of 7/3", 20, {"4110000007"}, 0, "4110000008"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The cases share one fixture, so both the chart and the model are emptied first;
        // otherwise 4, 41 and 411 would be added again on top of the previous case.
        rest_.Execute("DELETE FROM PlanComptableOfficiel");
        bp_.Execute("DELETE FROM PlanOfficielComplet");
        Compte("4", "", false);
        Compte("41", "4", false);
        Compte("411", "41", false);
        for (const auto& numero : c.dejaLa) {
            Compte(numero, "411", true);
        }
        auto& plan = Plan(c.typeBase, {"4", "41", "411"});
        const auto avant = Arbre();
        EXPECT_EQ(plan.AddComptePerso("411", c.perso, "Dupont", false), c.attendu);
        if (c.attendu.empty()) {
            EXPECT_EQ(Arbre(), avant) << "nothing added";
        } else {
            EXPECT_EQ(Officiel(c.attendu).Intitule, "Dupont");
        }
    }
}

TEST_F(GestionPlan, ValuesWithAQuoteStayValues)
{
    PlanClassique();
    // An account whose number really holds a quote, so the calls below must find it exactly as
    // well as ignore the look-alikes.
    Compte("41'1", "41", true);
    Argent("411", 10, 20);
    Argent("41'1", 30, 40);
    auto& plan = Plan(0, {});
    const auto avant = Arbre();
    EXPECT_EQ(plan.GetIntituleCompte(TSQLPlanComptableOfficiel::StaticClass(), "41'1"), "Compte 41'1");
    // Spliced into the SQL, this text would match every row and return some label; as a value it
    // names no account.
    EXPECT_EQ(plan.GetIntituleCompte(TSQLPlanComptableOfficiel::StaticClass(), "x' OR '1'='1"), "");
    std::vector<std::string> enfants;
    EXPECT_EQ(plan.GetListChildCompte("%", TSQLPlanComptableOfficiel::StaticClass(), enfants), 0)
        << "a pattern character is a character";
    EXPECT_EQ(plan.GetListChildCompte("41'", TSQLPlanComptableOfficiel::StaticClass(), enfants), 1);
    plan.EffaceSoldeCompte("411' OR '1'='1", TSQLPlanComptableOfficiel::StaticClass(),
                           {TSoldeType::SoldeCourant, TSoldeType::Budget});
    // Read as SQL or as a LIKE pattern, these two would delete sub-accounts; as plain text they
    // match no parent.
    plan.SupprimeSousComptes("' OR 1=1 --", TSQLPlanComptableOfficiel::StaticClass());
    plan.SupprimeSousComptes("_", TSQLPlanComptableOfficiel::StaticClass());
    EXPECT_EQ(Arbre(), avant);
    // Arbre() shows numbers and parents but no money, so the untouched budget needs its own check.
    EXPECT_EQ(Officiel("411").Budget, Money::FromUnits(10));
    plan.EffaceSoldeCompte("41'1", TSQLPlanComptableOfficiel::StaticClass(), {TSoldeType::Budget});
    EXPECT_EQ(Officiel("41'1").Budget, Money());
    EXPECT_EQ(Officiel("41'1").TotalCredit, Money::FromUnits(40));
    EXPECT_EQ(Officiel("411").Budget, Money::FromUnits(10));
}

TEST_F(GestionPlan, MoneyColumnsAreClearedOrCopiedByGroup)
{
    PlanClassique();
    Argent("6061", 10, 20);
    Argent("6064", 30, 40);
    CompteInterne("I1", "");
    auto& plan = Plan(0, {});

    // The groups are independent: Budget copies the budget alone, and SoldeCourant, used next,
    // brings TotalCredit without overwriting the 10 already copied from 6061.
    TGestionPlan::CopyPO2PI(rest_, contexte_, "6061", "I1", {TSoldeType::Budget});
    data::TSQLPlanComptableInterne interne;
    ASSERT_TRUE(rest_.Retrieve("Numero=?", {Value("I1")}, interne));
    EXPECT_EQ(interne.Budget, Money::FromUnits(10));
    EXPECT_EQ(interne.TotalCredit, Money());
    TGestionPlan::CopyPO2PI(rest_, contexte_, "6064", "I1", {TSoldeType::SoldeCourant});
    ASSERT_TRUE(rest_.Retrieve("Numero=?", {Value("I1")}, interne));
    EXPECT_EQ(interne.TotalCredit, Money::FromUnits(40));
    EXPECT_EQ(interne.Budget, Money::FromUnits(10));

    // The last argument decides on the budget: false spares it, true clears it too.
    TGestionPlan::ClearSoldes(rest_, contexte_, TSQLPlanComptableOfficiel::StaticClass(), false);
    EXPECT_EQ(Officiel("6061").TotalCredit, Money());
    EXPECT_EQ(Officiel("6061").Budget, Money::FromUnits(10)) << "the budget stays";
    TGestionPlan::ClearSoldes(rest_, contexte_, TSQLPlanComptableOfficiel::StaticClass(), true);
    EXPECT_EQ(Officiel("6064").Budget, Money());

    // A second level below 606, which shows that the deletion goes deeper than direct children
    // while 606 itself and its neighbour 607 stay.
    Compte("60610", "6061", true);
    plan.SupprimeSousComptes("606", TSQLPlanComptableOfficiel::StaticClass());
    EXPECT_FALSE(Existe("6061"));
    EXPECT_FALSE(Existe("60610"));
    EXPECT_TRUE(Existe("606"));
    EXPECT_TRUE(Existe("607"));
}

TEST_F(GestionPlan, TheRepairGivesEveryAccountTheParentItsNumberNames)
{
    // Three parents are wrong for their numbers: 60 has none, 606 skips 60, and the personal
    // account 6060000001 hangs from 60 instead of 606. The parent of 70611 fits its number but has
    // no row.
    Compte("6", "", false);
    Compte("60", "", false);
    Compte("606", "6", false);
    Compte("6060000001", "60", true);
    Compte("70611", "7061", true);
    auto& plan = Plan(0, {"7", "70", "706", "7061"});
    std::vector<std::string> ajoutes;
    plan.CorrigeArborescenceOfficiel(false, &ajoutes);
    EXPECT_THAT(Arbre(), ElementsAre("6:", "60:6", "606:60", "6060000001:606", "70611:7061"))
        << "only the parents that do not fit their number";
    EXPECT_TRUE(ajoutes.empty());
    // With true, missing parents are added as well. For 70611 this brings 7061 and the chain above
    // it up to 7, all present in the model.
    plan.CorrigeArborescenceOfficiel(true, &ajoutes);
    EXPECT_THAT(Arbre(), ElementsAre("6:", "60:6", "606:60", "6060000001:606", "7:", "70:7", "706:70",
                                     "7061:706", "70611:7061"));
    // Four accounts were added, yet the list names the missing parent alone and not its ancestors
    // 7, 70 and 706.
    EXPECT_THAT(ajoutes, ElementsAre("7061"));
    EXPECT_FALSE(Officiel("606").CompteTerminal);
    EXPECT_EQ(Officiel("6060000001").Niveau, Officiel("606").Niveau + 1);

    const auto repare = Arbre();
    ajoutes.clear();
    plan.CorrigeArborescenceOfficiel(false, &ajoutes);
    plan.CorrigeArborescenceOfficiel(true, &ajoutes);
    EXPECT_EQ(Arbre(), repare) << "a sound chart is left as it is";
    EXPECT_TRUE(ajoutes.empty());
}

TEST_F(GestionPlan, MissingParentsAreAddedHidden)
{
    Compte("6", "", false);
    Compte("60", "6", false);
    Compte("60611", "6061", true);
    auto& plan = Plan(0, {"606", "6061"});
    // 60611 names 6061 as its parent, and both 6061 and 606 are missing, so two rows are added.
    plan.AddComptePere("60611");
    EXPECT_THAT(Arbre(), ElementsAre("6:", "60:6", "606:60", "6061:606", "60611:6061"));
    EXPECT_FALSE(Officiel("6061").Visible);
    // The model row is terminal, by the four-character rule of Plan(), but an account added as a
    // parent is not.
    EXPECT_FALSE(Officiel("6061").CompteTerminal);
    const auto apres = Arbre();
    // The repeated call finds the parents in place, and 6 has no parent to add; both leave the
    // chart alone.
    plan.AddComptePere("60611");
    plan.AddComptePere("6");
    EXPECT_EQ(Arbre(), apres);
    EXPECT_FALSE(TGestionPlan::isCompteParent("", "6061"));
    EXPECT_TRUE(TGestionPlan::isCompteParent("606", "6061"));
    EXPECT_TRUE(plan.IsCompteReference("6061", false));
    // 606 is in the model but not terminal there, and with true as second argument it does not
    // count.
    EXPECT_FALSE(plan.IsCompteReference("606", true));
    EXPECT_FALSE(plan.IsCompteReference("607", false));
}

TEST_F(GestionPlan, AnAccountsUsesAndMoneyMoveToItsNewPersonalSubAccount)
{
    PlanClassique();
    Argent("6061", 10, 20);
    const auto saisie = Saisie("6061");
    auto& plan = Plan(0, {"6061"});
    // 0 takes the next free number, here the first: 606100 + 0001. The entry's account is
    // rewritten and the amounts leave 6061, which ends at zero.
    ASSERT_TRUE(plan.AddComptePersoEtDeplaceSoldeCompte("6061", 0, "Fournitures"));
    data::TSQLSaisie ligne;
    ASSERT_TRUE(rest_.Retrieve(saisie, ligne));
    EXPECT_EQ(ligne.CodeArticle, "6061000001");
    EXPECT_EQ(Officiel("6061000001").TotalCredit, Money::FromUnits(20));
    EXPECT_EQ(Officiel("6061").TotalCredit, Money());
    EXPECT_EQ(Officiel("6061").Budget, Money());
}

TEST_F(GestionPlan, SubtreesAreMergedIntoTheirParentOrMovedUnderAnother)
{
    PlanClassique();
    Argent("6061", 10, 20);
    Argent("6064", 30, 40);
    const auto saisie = Saisie("6064");
    auto& plan = Plan(0, {"607"});
    plan.FusionneArborescence("606");
    // Sums over the merged accounts: budget 10 + 30, credit 20 + 40. The entry booked on 6064
    // moves up to 606 with them.
    EXPECT_EQ(Officiel("606").Budget, Money::FromUnits(40));
    EXPECT_EQ(Officiel("606").TotalCredit, Money::FromUnits(60));
    EXPECT_FALSE(Existe("6061"));
    EXPECT_FALSE(Existe("6064"));
    data::TSQLSaisie ligne;
    ASSERT_TRUE(rest_.Retrieve(saisie, ligne));
    EXPECT_EQ(ligne.CodeArticle, "606");

    // Both are given 60 as parent, and 608 is created after them; they are still moved as the
    // subtree of 608.
    Compte("6081", "60", true);
    Compte("6082", "60", true);
    Argent("6082", 5, 7);
    ASSERT_TRUE(Existe("607"));
    Compte("608", "60", false);
    EXPECT_TRUE(plan.DeplaceArborescence("608", "607"));
    // The moved accounts become personal accounts of 607, numbered in order: 6081 turns into
    // 607000 + 0001 and 6082 into 607000 + 0002. The checks cover the label of the first and the
    // credit of the second.
    EXPECT_EQ(Officiel("6070000001").Intitule, "Compte 6081");
    EXPECT_EQ(Officiel("6070000002").TotalCredit, Money::FromUnits(7));
    EXPECT_FALSE(Existe("6081"));
    EXPECT_FALSE(Existe("6082"));
    EXPECT_FALSE(plan.DeplaceArborescence("608", "607")) << "nothing left to move";
    // A personal account as the source raises EAbort, unlike an empty subtree, which returns
    // false.
    EXPECT_THROW(plan.DeplaceArborescence("6070000001", "607"), foundation::EAbort);
}

TEST_F(GestionPlan, VisibilityFollowsTheLeavesWhereTheModelDoesNotDecide)
{
    PlanClassique();
    Compte("4110000001", "411", true);
    Compte("6070000001", "607", true);
    Compte("608", "60", false);
    for (const auto& numero : {"4110000001", "6070000001", "6064", "608"}) {
        auto compte = Officiel(numero);
        // Gives each account a starting visibility that depends on its terminal flag: 6070000001
        // and 6064 start hidden and 608 visible, so all three have to change, while 4110000001
        // starts hidden and must stay so.
        compte.Visible = !compte.CompteTerminal;
        rest_.Update(compte);
    }
    CompteInterne("I", "");
    CompteInterne("I1", "I");
    auto& plan = Plan(0, {"4", "41", "411", "6", "60", "606", "6061"});
    plan.UpdateVisibleNotReference();
    EXPECT_FALSE(Officiel("4110000001").Visible) << "its parent is in the model";
    EXPECT_TRUE(Officiel("6070000001").Visible) << "its parent is unknown to the model";
    EXPECT_TRUE(Officiel("6064").Visible) << "terminal and unknown to the model";
    EXPECT_FALSE(Officiel("608").Visible) << "not terminal and unknown to the model";

    data::TSQLPlanComptableInterne interne;
    ASSERT_TRUE(rest_.Retrieve("Numero=?", {Value("I1")}, interne));
    // I1 becomes a terminal account under I, so NouvelleBase() has to leave the child visible and
    // its parent hidden.
    interne.CompteTerminal = true;
    rest_.Update(interne);
    plan.NouvelleBase();
    ASSERT_TRUE(rest_.Retrieve("Numero=?", {Value("I1")}, interne));
    EXPECT_TRUE(interne.Visible);
    ASSERT_TRUE(rest_.Retrieve("Numero=?", {Value("I")}, interne));
    EXPECT_FALSE(interne.Visible);
}

} // namespace
} // namespace ardela::accounting
