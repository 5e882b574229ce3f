/*
 * Drives TBalanceHistorique over a local base, from opening to saving, and checks both the tree in
 * memory and the rows left behind. The accounts come from the chart of 2025 while the figures
 * belong to 2024. Opening builds one node per account, Calcul puts totals on a terminal account
 * and carries them up to the top, and Enregistre writes the marked nodes with their audit records.
 * The base must be filled before the balance is opened, since the constructor reads the chart and
 * asks its questions.
 */
#include "accounting/balances/balance_historique.h"

#include "data/audit/piste_audit.h"
#include "data/model/model_ardela.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using data::TID;
using foundation::Money;
using foundation::Value;

Money M(const char* texte)
{
    return Money::Parse(texte);
}

// A chart of 2025, the base's first exercise: 7 > 75 > 756 (credit accounts) and 6 > 606
// (debit), 4 > 411 > 4111 (debit) for the climb of three levels.
class BalanceHistoriqueTest : public ::testing::Test {
protected:
    // The exercise goes in under a chosen ID, 2025, because the year itself is the key the
    // accounts point to in Exercice. The tables have to exist before the first Add.
    BalanceHistoriqueTest()
    {
        rest_.CreateMissingTables();
        data::TSQLExercices exercice;
        exercice.ID = 2025;
        rest_.Add(exercice, true, true);
        Compte("4", "", 1, false, false);
        Compte("41", "4", 2, false, false);
        Compte("411", "41", 3, false, false);
        Compte("4111", "411", 4, false, true);
        Compte("6", "", 1, false, false);
        Compte("606", "6", 2, false, true);
        Compte("7", "", 1, true, false);
        Compte("75", "7", 2, true, false);
        Compte("756", "75", 3, true, true);
    }

    // The parent is only a number in text and is not looked up here, which lets a test add an
    // account under a parent that does not exist.
    void Compte(const char* numero, const char* pere, int niveau, bool credit, bool terminal)
    {
        data::TSQLPlanComptableOfficiel compte;
        compte.Exercice.value = 2025;
        compte.Numero = numero;
        compte.ComptePere = pere;
        compte.Niveau = niveau;
        compte.Credit = credit;
        compte.CompteTerminal = terminal;
        compte.Intitule = std::string("Compte ") + numero;
        compte.Ordre = ++ordre_;
        rest_.Add(compte);
    }

    // An unknown number fails the test without stopping it, and the caller goes on with node 0. A
    // position holds only for the balance it was asked of.
    std::size_t Index(const TBalanceHistorique& balance, const std::string& numero) const
    {
        for (std::size_t i = 0; i < balance.Noeuds().size(); ++i) {
            if (balance.Noeuds()[i].Numero == numero) {
                return i;
            }
        }
        ADD_FAILURE() << numero;
        return 0;
    }

    const TNoeudBalanceHistorique& Noeud(const TBalanceHistorique& balance, const std::string& numero) const
    {
        return balance.Noeuds()[Index(balance, numero)];
    }

    // The result is dereferenced unchecked, so the query must give a row, as count(*) does even on
    // an empty table.
    std::int64_t Nombre(const std::string& sql) { return rest_.OneFieldValue(sql)->ToInt64(); }

    // Members are built in this order and destroyed in reverse: the base needs the folder, the
    // trail needs the base and the signer.
    testing::TempFolder dossier_;
    data::TSQLRestLocal rest_{dossier_.str() + "/base.s3db", data::CreateModelArdela("base")};
    data::THmacSignatureService signataire_{"clé de test"};
    data::TPisteAudit piste_{rest_, signataire_, "marie", 2025};
    testing::ScriptedInteraction interaction_;
    int ordre_ = 0;
};

TEST_F(BalanceHistoriqueTest, TheFirstExerciseAndTheYearBeforeIt)
{
    EXPECT_EQ(TBalanceHistorique::PremierExercice(rest_), 2025);
    foundation::TProgress progression(1);
    const TBalanceHistorique balance(rest_, piste_, true, 2025, 2024, &progression);
    ASSERT_EQ(balance.Noeuds().size(), 9u);
    EXPECT_EQ(progression.Maximum(), 9u) << "one step per account of the chart";
    EXPECT_EQ(progression.Position(), 9u);
    EXPECT_EQ(Noeud(balance, "756").Parent, static_cast<int>(Index(balance, "75")));
    // A node carries a Historique for 2024 even with nothing stored; its ID stays 0 until a row
    // exists.
    EXPECT_EQ(Noeud(balance, "756").Historique->Exercice.value, 2024);
    EXPECT_EQ(Noeud(balance, "756").Historique->ID, 0) << "no history row yet";
    EXPECT_FALSE(balance.AModifications());
}

// "Calcul" on a terminal account: its balances by its side, then each parent up to the top
// from its children; what changed is marked.
TEST_F(BalanceHistoriqueTest, CalculAsATableOfCases)
{
    struct Cas {
        const char* nom;
        const char* compte;
        const char* debit;
        const char* credit;
        const char* soldeDebit;
        const char* soldeCredit;
        const char* soldeCourant;
        std::vector<const char*> parents; // marked, with the same totals
    };
    // The current balance is the account's own side minus the other. A positive one goes in the
    // column of that side, a negative one in the opposite column with its sign kept: 756 with 300
    // debit and 100 credit gives 100 - 300 = -200 under SoldeDebit.
    const Cas cas[] = {
        {"credit side", "756", "0", "1000.00", "0", "1000.00", "1000.00", {"75", "7"}},
        {"credit account in debit", "756", "300.00", "100.00", "-200.00", "0", "-200.00", {"75", "7"}},
        {"debit side", "606", "250.00", "0", "250.00", "0", "250.00", {"6"}},
        {"debit account in credit: a negative credit balance",
         "606",
         "100.00",
         "300.00",
         "0",
         "-200.00",
         "-200.00",
         {"6"}},
        {"three levels", "4111", "80.00", "30.00", "50.00", "0", "50.00", {"411", "41", "4"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TBalanceHistorique balance(rest_, piste_, true, 2025, 2024);
        balance.Calcul(Index(balance, c.compte), M(c.debit), M(c.credit));
        const auto& h = *Noeud(balance, c.compte).Historique;
        EXPECT_EQ(h.TotalDebit, M(c.debit));
        EXPECT_EQ(h.TotalCredit, M(c.credit));
        EXPECT_EQ(h.SoldeDebit, M(c.soldeDebit));
        EXPECT_EQ(h.SoldeCredit, M(c.soldeCredit));
        EXPECT_EQ(h.SoldeCourant, M(c.soldeCourant));
        EXPECT_TRUE(Noeud(balance, c.compte).Modifie);
        // The other children hold no figures, so a parent's sum equals the one account that was
        // set.
        for (const char* parent : c.parents) {
            const auto& p = *Noeud(balance, parent).Historique;
            EXPECT_TRUE(Noeud(balance, parent).Modifie) << parent;
            EXPECT_EQ(p.TotalDebit, M(c.debit)) << parent;
            EXPECT_EQ(p.TotalCredit, M(c.credit)) << parent;
            EXPECT_EQ(p.SoldeCourant, M(c.soldeCourant)) << parent;
        }
        // Account 4 must stay unmarked for 606 and 756; for 4111 it lies on the climb, and the
        // second condition lets the check pass.
        EXPECT_FALSE(Noeud(balance, "4").Modifie && std::string(c.compte) != "4111") << "another branch";
    }
}

TEST_F(BalanceHistoriqueTest, AParentTakesItsTotalsOnlyFromItsChildren)
{
    TBalanceHistorique balance(rest_, piste_, true, 2025, 2024);
    // 75 is not terminal, so the call leaves it as it was: no total and no mark.
    balance.Calcul(Index(balance, "75"), M("5.00"), M("7.00"));
    EXPECT_EQ(Noeud(balance, "75").Historique->TotalCredit, Money{});
    EXPECT_FALSE(balance.AModifications());
}

// Saved: one history row and one audit record per changed account, in one go; saved again
// after a change: the rows updated, not added twice; read back by the next opening.
TEST_F(BalanceHistoriqueTest, SavingAddsThenUpdatesOneRowPerChangedAccountWithItsAuditRecord)
{
    const auto lignes = [&] {
        return Nombre("SELECT count(*) FROM PlanComptableOfficielHistorique WHERE Exercice=2024");
    };
    const auto trailAvant = Nombre("SELECT count(*) FROM PisteAudit");
    {
        TBalanceHistorique balance(rest_, piste_, true, 2025, 2024);
        balance.Calcul(Index(balance, "756"), Money{}, M("1000.00"));
        balance.Enregistre();
        EXPECT_FALSE(balance.AModifications());
        EXPECT_EQ(lignes(), 3) << "756, 75 and 7";
        EXPECT_EQ(Nombre("SELECT count(*) FROM PisteAudit"), trailAvant + 3);
        // The same object goes on after its save: three more audit records but no new history row,
        // so the nodes must know the rows they have just added.
        balance.Calcul(Index(balance, "756"), Money{}, M("1200.00"));
        balance.Enregistre();
        EXPECT_EQ(lignes(), 3) << "updated, not added";
        EXPECT_EQ(Nombre("SELECT count(*) FROM PisteAudit"), trailAvant + 6);
    }
    // Opened after the first balance is gone, so the figures can come only from the base; 7 got
    // its 1200 through the climb from 756.
    const TBalanceHistorique relue(rest_, piste_, true, 2025, 2024);
    EXPECT_EQ(Noeud(relue, "7").Historique->SoldeCredit, M("1200.00"));
    EXPECT_GT(Noeud(relue, "7").Historique->ID, 0);
}

// An account whose parent is not in the chart is told and put at the top, its climb stops
// there; a history row of no account is deleted on "OK" with its audit record, kept otherwise.
TEST_F(BalanceHistoriqueTest, AnOrphanAccountAndAHistoryRowWithoutAccount)
{
    Compte("7568", "7560", 4, true, true);
    for (const char* numero : {"999", "998"}) {
        data::TSQLPlanComptableOfficielHistorique orphelin;
        orphelin.Exercice.value = 2024;
        orphelin.Numero = numero;
        rest_.Add(orphelin);
    }
    for (const auto reponse : {foundation::Answer::Ok, foundation::Answer::Ok, foundation::Answer::Cancel}) {
        interaction_.QueueAnswer(reponse); // the warning, then 999 deleted, 998 kept
    }
    // Counted after the setup and before the opening, since the constructor itself asks the
    // questions and deletes.
    const auto trailAvant = Nombre("SELECT count(*) FROM PisteAudit");
    TBalanceHistorique balance(rest_, piste_, true, 2025, 2024);
    ASSERT_GE(interaction_.asked().size(), 3u);
    EXPECT_EQ(interaction_.asked()[0].text, "Incohérence dans le plan 2025 au niveau du compte 7560");
    EXPECT_EQ(interaction_.asked()[1].text.rfind("ATTENTION : Le compte 999 est absent du plan 2025\r", 0),
              0u);
    // -1 stands for no parent, which ends the climb of Calcul at 7568 itself.
    EXPECT_EQ(Noeud(balance, "7568").Parent, -1);
    balance.Calcul(Index(balance, "7568"), Money{}, M("10.00"));
    EXPECT_EQ(Noeud(balance, "7568").Historique->SoldeCourant, M("10.00"));
    EXPECT_EQ(Nombre("SELECT count(*) FROM PlanComptableOfficielHistorique WHERE Numero IN ('999','998')"),
              1);
    EXPECT_EQ(Nombre("SELECT count(*) FROM PisteAudit"), trailAvant + 1) << "the deletion";
}

} // namespace
} // namespace ardela::accounting
