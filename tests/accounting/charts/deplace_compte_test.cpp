// Moving an account onto another: every table that holds an account number follows, the chart and
// the users' copies are set, the audit trail holds the change, and a refusal at any step leaves
// the base as it was.
#include "data/model/records_accounting.h"
#include "plan_fixture.h"

#include <gmock/gmock.h>

#include <map>

namespace ardela::accounting {
namespace {

using data::TSQLPlanComptableOfficiel;
using data::TSQLPlanComptableOfficielUser;
using foundation::Money;
using foundation::Value;
using testing::kExercice;

// Both accounts are children of 411, so moving one onto the other leaves 411 with a child.
constexpr const char* kSource = "4110000001";
constexpr const char* kDestination = "4110000002";

// Sets up a chart, a user with a copy of it in each of two sectors, and one row in every table the
// server lists as holding account numbers, so that the tests can follow the source account
// everywhere.
class DeplaceCompte : public testing::PlanFixture {
protected:
    DeplaceCompte()
    {
        Secteurs(2);
        rose_ = Utilisateur("rose", {1, 2});
        contexte_.SetUserName("rose");
        Compte("4", "", false);
        Compte("41", "4", false);
        Compte("411", "41", false);
        Compte(kSource, "411", true);
        Compte(kDestination, "411", true);
        // The two budgets differ, so a sum (150) can be told from a replacement (100) or from no
        // change (50).
        Argent(kSource, Money::FromUnits(100));
        Argent(kDestination, Money::FromUnits(50));
        Serveur().PrepareAllPlans(contexte_, false);
        // The plans are prepared for one sector at a time; this second context gives the user a
        // copy in sector 2, where the moves must show as well.
        session::TContexteComptableSimple secteur2(rose_, 2, kExercice);
        Serveur().PrepareAllPlans(secteur2, false);
        // one row of every table that holds account numbers, the account in each such column
        Serveur().ListeChampsCompte(liste_);
        const auto& model = rest_.Model();
        for (const auto& [table, colonnes] : liste_) {
            // The record class is found through the model by the table's name, and its columns are
            // set by name; each listed column must therefore be a property of that class.
            const auto& classe = model.Props(static_cast<std::size_t>(model.GetTableIndex(table))).Table();
            auto row = data::TSQLRecord::CreateOf(classe);
            // Each account column of the row receives the source, so a table with two such columns
            // counts two in Porteurs.
            for (const auto& colonne : colonnes) {
                classe.FindProperty(colonne)->SetValue(*row, Value(std::string(kSource)));
            }
            // Tables without a fiscal year are left as they are; the others need the year of the
            // context to fall within the move.
            if (const auto* exercice = classe.FindProperty("Exercice")) {
                exercice->SetValue(*row, Value(kExercice));
            }
            ids_[table] = rest_.Add(*row);
        }
    }

    void Argent(const std::string& numero, Money budget)
    {
        auto compte = Officiel(numero);
        compte.Budget = budget;
        rest_.Update(compte);
    }
    // The result of the look-up is ignored on purpose: an account that is not found comes back as
    // an empty record with ID 0, which the tests use as proof of deletion.
    TSQLPlanComptableOfficiel Officiel(const std::string& numero)
    {
        TSQLPlanComptableOfficiel compte;
        rest_.Retrieve("Numero=?", {Value(numero)}, compte);
        return compte;
    }
    // The columns of the fixture's rows that hold the number, by table.
    std::map<std::string, int> Porteurs(const std::string& numero)
    {
        std::map<std::string, int> porteurs;
        for (const auto& [table, colonnes] : liste_) {
            for (const auto& colonne : colonnes) {
                const auto valeur = rest_.OneFieldValue("SELECT " + colonne + " FROM " + table +
                                                        " WHERE ID=" + std::to_string(ids_[table]));
                // Adding 0 still creates the table's entry, so a table where nothing matches
                // compares equal to the zero that Tous(0) gives it.
                porteurs[table] += valeur && valeur->ToTextOr("") == numero ? 1 : 0;
            }
        }
        return porteurs;
    }
    // The expected counterpart of Porteurs: a negative number means as many as the table has
    // account columns, any other number is used for each table as it is.
    std::map<std::string, int> Tous(int nombre)
    {
        std::map<std::string, int> tous;
        for (const auto& [table, colonnes] : liste_) {
            tous[table] = nombre < 0 ? static_cast<int>(colonnes.size()) : nombre;
        }
        return tous;
    }
    // Counts over all users and sectors, so 2 means one copy in each of the fixture's two sectors.
    std::int64_t CopiesDe(const std::string& numero)
    {
        return rest_
            .OneFieldValue("SELECT count(*) FROM PlanComptableOfficielUser WHERE Numero='" + numero + "'")
            ->ToInt64();
    }

    data::TID rose_ = 0;
    session::TContexteComptableSimple contexte_{1, 1, kExercice};
    // Tables with their account columns, in the server's order; filled once by the constructor and
    // read by the helpers and tests.
    TListeChampsCompte liste_;
    // The row the fixture added to each table, by which Porteurs reads it again after a move.
    std::map<std::string, data::TID> ids_;
};

TEST_F(DeplaceCompte, EveryTableThatHoldsTheAccountFollowsItAndTheTrailSaysSo)
{
    std::vector<std::string> tables;
    for (const auto& entree : liste_) {
        tables.push_back(entree.first);
    }
    // The later checks are all derived from the list and would still hold if a table dropped out
    // of it, so the main tables are required by name.
    ASSERT_THAT(tables, ::testing::IsSupersetOf({"Saisie", "Ecriture", "Emprunt", "HistoriqueDon",
                                                 "PlanComptableOfficielHistorique"}));
    // Checks the starting point, without which the zero counts after the move would prove nothing.
    ASSERT_EQ(Porteurs(kSource), Tous(-1));
    ASSERT_EQ(CopiesDe(kSource), 2) << "one copy per sector";
    // Taken after the fixture's own writes, so the final comparison counts the rows of the move
    // alone.
    const auto audits = Lignes("PisteAudit");

    // The first flag adds the balances to those of the destination, the second deletes the source
    // instead of hiding it.
    Serveur().DeplaceComptePO(contexte_, kSource, kDestination, true, true);

    EXPECT_EQ(Porteurs(kSource), Tous(0));
    EXPECT_EQ(Porteurs(kDestination), Tous(-1));
    EXPECT_EQ(Officiel(kSource).ID, 0) << "deleted";
    EXPECT_EQ(CopiesDe(kSource), 0) << "in every sector's copy";
    EXPECT_EQ(Officiel(kDestination).Budget, Money::FromUnits(150));
    for (const auto secteur : {1, 2}) {
        for (const auto& copie : Copies<TSQLPlanComptableOfficielUser>(rose_, secteur)) {
            if (copie.Numero == kDestination) {
                EXPECT_TRUE(copie.Visible && copie.CompteTerminal) << secteur;
            }
        }
    }
    // a row per rewritten row, the source's deletion and the destination's change
    EXPECT_EQ(Lignes("PisteAudit"), audits + static_cast<std::int64_t>(liste_.size()) + 2);
}

// In each case a trigger makes one statement of the move fail, at a different step, and the whole
// move must be undone. The cases share one base, so each also relies on the one before having left
// no trace.
TEST_F(DeplaceCompte, ARefusalAtAnyStepLeavesTheBaseAsItWas)
{
    const struct {
        // The event and table of the trigger, placed between its name and its body.
        const char* declencheur;
        // Hiding the source updates its Visible flag in the chart, so the last case needs a move
        // without deletion.
        bool suppression;
    } cases[] = {
        {"BEFORE DELETE ON PlanComptableOfficiel", true},
        {"BEFORE DELETE ON PlanComptableOfficielUser", true},
        {"BEFORE UPDATE OF Visible ON PlanComptableOfficielUser", true},
        {"BEFORE UPDATE OF Visible ON PlanComptableOfficiel", false},
    };
    for (const auto& c : cases) {
        // Counted again for each case, because every refusal adds a row of its own.
        const auto audits = Lignes("PisteAudit");
        rest_.Execute(std::string("CREATE TRIGGER refus ") + c.declencheur +
                      " BEGIN SELECT RAISE(ABORT, 'refus'); END");
        EXPECT_THROW(Serveur().DeplaceComptePO(contexte_, kSource, kDestination, true, c.suppression),
                     EGestionPlanServer)
            << c.declencheur;
        // The name is used again by the next case, so the trigger must be gone before then.
        rest_.Execute("DROP TRIGGER refus");
        EXPECT_EQ(Porteurs(kSource), Tous(-1)) << c.declencheur;
        EXPECT_EQ(Officiel(kSource).Budget, Money::FromUnits(100)) << c.declencheur;
        EXPECT_TRUE(Officiel(kSource).Visible) << c.declencheur;
        EXPECT_EQ(Officiel(kDestination).Budget, Money::FromUnits(50)) << c.declencheur;
        EXPECT_EQ(CopiesDe(kSource), 2) << c.declencheur;
        // The audit rows written before the failure go with the rollback; the record of the
        // refusal must be written outside it to remain.
        EXPECT_EQ(Lignes("PisteAudit"), audits + 1) << "the refusal alone is recorded: " << c.declencheur;
    }
}

TEST_F(DeplaceCompte, TheParentThatReceivesItsLastChildBecomesTerminalAndKeepsItsPlace)
{
    // a personal account moved onto its official account, the only other child going too
    Serveur().DeplaceComptePO(contexte_, kDestination, kSource, true, true);
    // The source already holds 150 after the first move, and 411 had no budget, so 411 ends at
    // 150. The fixture's rows held the source from the start and change in this second move.
    Serveur().DeplaceComptePO(contexte_, kSource, "411", true, true);
    const auto compte = Officiel("411");
    EXPECT_TRUE(compte.Visible && compte.CompteTerminal);
    EXPECT_EQ(compte.ComptePere, "41");
    EXPECT_EQ(compte.Budget, Money::FromUnits(150));
    EXPECT_EQ(Porteurs("411"), Tous(-1));
}

// Erasing an account and setting the flags of its ancestor must succeed or fail together. The
// trigger blocks the flag update in the users' copies, so it bites only when the ancestor has to
// become terminal.
TEST_F(DeplaceCompte, ErasingTheLastChildMakesItsAncestorTerminalInTheSameStep)
{
    rest_.Execute("CREATE TRIGGER refus BEFORE UPDATE OF CompteTerminal ON PlanComptableOfficielUser "
                  "BEGIN SELECT RAISE(ABORT, 'refus'); END");
    // Passes in spite of the trigger: 411 still has the source below it, so its terminal flag is
    // not touched in the copies.
    Serveur().EffaceComptePO(contexte_, kDestination, "411");
    EXPECT_EQ(Officiel(kDestination).ID, 0);
    EXPECT_FALSE(Officiel("411").CompteTerminal) << "the source is left under it";
    // This is the last child, so the copies' flags must change and the trigger refuses them; the
    // deletion already made has to be undone.
    EXPECT_THROW(Serveur().EffaceComptePO(contexte_, kSource, "411"), EGestionPlanServer);
    EXPECT_NE(Officiel(kSource).ID, 0) << "the refused flags of a copy keep the account";
    EXPECT_FALSE(Officiel("411").CompteTerminal);
    rest_.Execute("DROP TRIGGER refus");

    // The same call goes through once the trigger is dropped, which shows that the refusal left
    // nothing behind to block it.
    Serveur().EffaceComptePO(contexte_, kSource, "411");
    EXPECT_EQ(Officiel(kSource).ID, 0);
    EXPECT_EQ(CopiesDe(kSource), 0);
    const auto compte = Officiel("411");
    EXPECT_TRUE(compte.Visible && compte.CompteTerminal);
    for (const auto secteur : {1, 2}) {
        for (const auto& copie : Copies<TSQLPlanComptableOfficielUser>(rose_, secteur)) {
            if (copie.Numero == "411") {
                EXPECT_TRUE(copie.Visible && copie.CompteTerminal) << secteur;
            }
        }
    }
}

} // namespace
} // namespace ardela::accounting
