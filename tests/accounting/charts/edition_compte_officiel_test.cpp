// Validating an account of the official chart: the default flag moves to it from the accounts of
// its root and from the former default of its kind, in the chart and the users' copies, and a
// failure of any step leaves the chart as it was.
#include "accounting/valeurs/edition_compte_officiel.h"

#include "plan_fixture.h"

#include <gmock/gmock.h>

#include <map>

namespace ardela::accounting {
namespace {

using data::TSQLPlanComptableOfficiel;
using data::TSQLPlanComptableOfficielUser;
using foundation::Value;
using testing::kExercice;

// Holds two roots, 401 and 404, under the same parent and a third, 411, elsewhere. The tests
// compare the default flags of the chart and of the user's copy after an account is validated.
class EditionCompteOfficiel : public testing::PlanFixture {
protected:
    EditionCompteOfficiel()
    {
        Secteurs(1);
        rose_ = Utilisateur("rose", {1});
        contexte_.SetUserName("rose");
        // Parents come before their children, with the terminal accounts at the ends of the
        // branches.
        for (const auto& [numero, pere, terminal] :
             std::vector<std::tuple<std::string, std::string, bool>>{{"4", "", false},
                                                                     {"40", "4", false},
                                                                     {"401", "40", false},
                                                                     {"4010000001", "401", true},
                                                                     {"4010000002", "401", true},
                                                                     {"404", "40", false},
                                                                     {"4040000001", "404", true},
                                                                     {"411", "4", false},
                                                                     {"4110000001", "411", true}}) {
            Compte(numero, pere, terminal);
        }
        // The flag is also put on 401, an account with children, so the tests can see what becomes
        // of it. 4110000001 is a default of another kind and must keep its flag throughout.
        for (const char* numero : {"4010000001", "401", "4110000001"}) {
            auto compte = Officiel(numero);
            compte.Defaut = true;
            rest_.Update(compte);
        }
        // The copy is prepared after the flags are set and so starts with the same three defaults;
        // prepared earlier, it would not show which ones are removed later.
        Serveur().PrepareAllPlans(contexte_, false);
    }

    TSQLPlanComptableOfficiel Officiel(const std::string& numero)
    {
        TSQLPlanComptableOfficiel compte;
        // A missing account fails the test here, unlike a silent empty record, and names the
        // number.
        EXPECT_TRUE(
            rest_.Retrieve("(Numero = ?) AND (Exercice = ?)", {Value(numero), Value(kExercice)}, compte))
            << numero;
        return compte;
    }
    // Account by account, the default flag in the chart and in the user's copy.
    std::map<std::string, std::pair<bool, bool>> Defauts()
    {
        // An account met in one source alone keeps false for the other, since the map creates both
        // flags as false.
        std::map<std::string, std::pair<bool, bool>> defauts;
        for (const auto& compte :
             rest_.RetrieveRows<TSQLPlanComptableOfficiel>("(Exercice = ?)", {Value(kExercice)})) {
            defauts[compte.Numero].first = compte.Defaut;
        }
        for (const auto& copie : Copies<TSQLPlanComptableOfficielUser>(rose_, 1)) {
            defauts[copie.Numero].second = copie.Defaut;
        }
        return defauts;
    }
    // Lists the flagged accounts of the copy or of the chart. The map sorts them as text, so the
    // expected lists must put 401 before 4010000001.
    std::vector<std::string> ParDefaut(bool copie)
    {
        std::vector<std::string> numeros;
        for (const auto& [numero, defaut] : Defauts()) {
            if (copie ? defaut.second : defaut.first) {
                numeros.push_back(numero);
            }
        }
        return numeros;
    }

    data::TID rose_ = 0;
    session::TContexteComptableSimple contexte_{1, 1, kExercice};
};

TEST_F(EditionCompteOfficiel, TheDefaultFlagMovesToTheValidatedAccount)
{
    struct Cas {
        const char* nom;
        const char* compte;
        const char* racine;
        // The former default to clear; empty when the user chose to keep it, as in the third case.
        const char* ancien;
        std::vector<std::string> officiels; // the defaults of the chart afterwards
        std::vector<std::string> copies; // of the user's copy, which gets the new one once the editor is left
    };
    // In the chart 401 loses its flag in all three cases, even with 404 as the root. In the copy
    // it loses it in the first case alone, where it is the root, and the newly validated account
    // is never flagged there yet.
    const std::vector<Cas> cas{
        {"a sibling of the same root",
         "4010000002",
         "401",
         "4010000001",
         {"4010000002", "4110000001"},
         {"4110000001"}},
        {"another root of the kind",
         "4040000001",
         "404",
         "4010000001",
         {"4040000001", "4110000001"},
         {"401", "4110000001"}},
        {"the former default kept (answer No)",
         "4040000001",
         "404",
         "",
         {"4010000001", "4040000001", "4110000001"},
         {"401", "4010000001", "4110000001"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case must start from the fixture's flags, so its writes are made inside a
        // savepoint.
        rest_.Execute("SAVEPOINT cas");
        TEditionCompteOfficiel edition;
        edition.Compte = Officiel(c.compte);
        edition.Compte.Defaut = true;
        edition.Compte.LibelleAuto = "Fournisseur";
        // The flag on the account alone does not describe the move; this one, with the root and
        // the former default, tells which other flags to clear.
        edition.DevientDefaut = true;
        edition.Racine = c.racine;
        edition.AncienDefaut = c.ancien;
        EnregistreCompteOfficiel(rest_, contexte_, edition);
        EXPECT_EQ(ParDefaut(false), c.officiels) << "the parent 401 loses its flag too";
        EXPECT_EQ(ParDefaut(true), c.copies)
            << "the copies lose the flags of the root and of the former default";
        // The other edited fields are saved along with the flag.
        EXPECT_EQ(Officiel(c.compte).LibelleAuto, "Fournisseur");
        rest_.Execute("ROLLBACK TO cas");
        // Rolling back to a savepoint undoes the writes but leaves it open; the release removes
        // it, so the name can be used afresh.
        rest_.Execute("RELEASE cas");
    }
}

// The edition is valid up to its last step, so the flags and the title have been written by the
// time the error is raised.
TEST_F(EditionCompteOfficiel, AFailingBudgetLeavesTheChartAsItWas)
{
    // Covers the chart and the user's copy together, so one comparison at the end checks both.
    const auto avant = Defauts();
    TEditionCompteOfficiel edition;
    edition.Compte = Officiel("4040000001");
    edition.Compte.Defaut = true;
    edition.Compte.Intitule = "Changé";
    edition.DevientDefaut = true;
    edition.Racine = "404";
    edition.AncienDefaut = "4010000001";
    // a budget for a number the chart does not hold is refused after the flags were written
    edition.Compte.Numero = "6999999999";
    // A budget must be given for the failure to happen, since it is the budget step that looks up
    // the unknown number.
    edition.Budget = foundation::Money::FromUnits(120);
    EXPECT_ANY_THROW(EnregistreCompteOfficiel(rest_, contexte_, edition));
    EXPECT_EQ(Defauts(), avant);
    // The account is found under its old number with the title the fixture gave it, so neither the
    // new number nor the new title was kept.
    EXPECT_EQ(Officiel("4040000001").Intitule, "Compte 4040000001");
}

} // namespace
} // namespace ardela::accounting
