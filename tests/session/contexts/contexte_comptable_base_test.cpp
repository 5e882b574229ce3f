/*
 * Runs the accounting context against a local base file, so that its answers come from stored
 * rows. The fixture writes the sectors, years, rights and saved context first; a context built for
 * marie then starts from that state, and each test adds only the rows it needs. Two tests read the
 * base through the context: the running generations, and the official chart filtered by year, user
 * and sector. The third follows a change of year to the callback that prepares the charts.
 */
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ardela::session {
namespace {

using foundation::TStatusGeneration;
using foundation::TTypeGeneration;
using foundation::Value;

// A member base whose user "marie" saved the context 2024 in sector 2, with the user's copy of
// the official chart of that year.
class ContexteComptableBase : public ::testing::Test {
protected:
    ContexteComptableBase()
        : rest_((folder_.path() / "membres.s3db").string(), data::CreateModelArdela("membres"))
    {
        rest_.CreateMissingTables();
        // The IDs come from the order of insertion in an empty table: the second row is sector 2,
        // the one the saved context, the rights and Compte use.
        for (int n = 0; n < 2; ++n) {
            data::TSQLSecteur secteur;
            rest_.Add(secteur);
        }
        for (const TID annee : {2024, 2025}) {
            data::TSQLExercices exercice;
            exercice.ID = annee;
            rest_.Add(exercice, true, true);
        }
        user_ = ardela::testing::AddUser(rest_, "marie", "M1");
        ardela::testing::AddRights(rest_, 2, {}, "M1");
        const std::string sauve = R"({"UtilisateurID":1,"ExerciceID":2024,"SecteurID":2,"AutoOpen":false})";
        rest_.UpdateBlob(data::TSQLUtilisateurBase::StaticClass(), user_, "Data",
                         foundation::Bytes(sauve.begin(), sauve.end()));
    }

    // The sector is fixed at 2 to match the saved context, so a row can only fall out of the chart
    // by its year, user or flags.
    void Compte(const std::string& numero, TID utilisateur, bool terminal, bool cerfa, TID exercice = 2024)
    {
        data::TSQLPlanComptableOfficielUser compte;
        compte.Numero = numero;
        compte.Exercice.value = exercice;
        compte.Utilisateur.value = utilisateur;
        compte.Secteur.value = 2;
        compte.CompteTerminal = terminal;
        compte.Cerfa = cerfa;
        rest_.Add(compte);
    }
    void Generation(TID exercice, TTypeGeneration type, TStatusGeneration status, TID utilisateur)
    {
        data::TSQLParametreGeneration generation;
        generation.Exercice.value = exercice;
        generation.Utilisateur.value = utilisateur;
        generation.TypeGeneration = type;
        generation.Status = status;
        rest_.Add(generation);
    }
    std::unique_ptr<TContexteComptable> Contexte(TID utilisateur)
    {
        auto contexte = std::make_unique<TContexteComptable>(&rest_, utilisateur);
        contexte->ContexteUtilisateur().SetMembreAssistance({});
        return contexte;
    }

    // Declared before rest_ because the constructor builds the base's path from it; destruction
    // runs in reverse, so the base goes before its folder.
    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
    TID user_ = 0;
};

TEST_F(ContexteComptableBase, ARunningClosingOrGenerationOfTheCurrentYear)
{
    auto contexte = Contexte(user_);
    ASSERT_EQ(contexte->GetExerciceID(), 2024);
    const struct {
        TID exercice;
        TTypeGeneration type;
        TStatusGeneration status;
        bool cloture;
        bool generation;
    } cases[] = {
        {2024, TTypeGeneration::tgCloture, TStatusGeneration::sgEnCours, true, true},
        {2024, TTypeGeneration::tgTout, TStatusGeneration::sgEnCours, false, true},
        {2024, TTypeGeneration::tgCloture, TStatusGeneration::sgValide, false, false},
        {2025, TTypeGeneration::tgCloture, TStatusGeneration::sgEnCours, false, false},
    };
    // The generations belong to users 101 to 104, none of them marie: a generation counts whoever
    // started it.
    TID utilisateur = 100;
    for (const auto& c : cases) {
        // The table is emptied for each case while the context stays the same, so its answers must
        // follow the rows and cannot be kept from the first call.
        rest_.Execute("DELETE FROM ParametreGeneration");
        Generation(c.exercice, c.type, c.status, ++utilisateur);
        EXPECT_EQ(contexte->ClotureEnCours(), c.cloture) << c.exercice;
        EXPECT_EQ(contexte->GenerationEnCours(), c.generation) << c.exercice;
    }
}

TEST_F(ContexteComptableBase, TaxReceiptAccountsAndBooleanColumnsOfTheContextsOfficialChart)
{
    Compte("706", user_, true, true);
    Compte("754", user_, true, true);
    Compte("75", user_, false, true);       // not terminal
    Compte("708", user_, true, false);      // no tax receipt
    Compte("756", user_ + 1, true, true);   // another user's copy
    Compte("757", user_, true, true, 2025); // another year
    auto contexte = Contexte(user_);
    EXPECT_EQ(contexte->ListeComptesCerfa(), "706;754");

    // An unknown column gives false instead of an error. The last text could make the condition
    // true for 708 if it were pasted into the SQL; false shows that it is handled as an unknown
    // column name. The empty condition is true because 706 and 754 satisfy it.
    const struct {
        const char* champ;
        const char* condition;
        std::vector<Value> valeurs;
        bool attendu;
    } cases[] = {
        {"Cerfa", "Numero=?", {"706"}, true},
        {"cerfa", "Numero=?", {"708"}, false},
        {"Cerfa", "Numero=?", {"75"}, false},  // terminal accounts only
        {"Cerfa", "Numero=?", {"999"}, false}, // no row
        {"Cerfa", "", {}, true},
        {"Inconnu", "Numero=?", {"706"}, false},
        {"Cerfa) OR (1=1", "Numero=?", {"708"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contexte->PlanComptableOfficielGetBooleanValue(c.champ, c.condition, c.valeurs), c.attendu)
            << c.champ << " " << c.condition;
    }
}

TEST_F(ContexteComptableBase, AChangeOfTheUsersContextPreparesTheChartsButNotForTheFakeUser)
{
    std::vector<TID> prepares;
    const auto prepare = [&](TContexteComptableCustom& c, foundation::TProgress*) {
        prepares.push_back(c.GetExerciceID());
    };
    auto contexte = Contexte(user_);
    contexte->SetPreparePlans(prepare);
    contexte->SetExerciceID(2025);
    // Sector 2 is already current, so this call changes nothing and the list stays at one entry.
    contexte->SetSecteurID(2);
    EXPECT_EQ(prepares, std::vector<TID>{2025});

    // a linked user context: only the current link is heard
    TContexteUtilisateur utilisateur(&rest_, user_, false);
    utilisateur.SetMembreAssistance({});
    contexte->SetContexteUtilisateur(&utilisateur);
    utilisateur.SetExerciceSecteur(2024, 2);
    EXPECT_EQ(prepares, (std::vector<TID>{2025, 2024}));
    // Unlinking stops the callbacks, as the next change shows. It also comes before utilisateur is
    // destroyed, which happens ahead of contexte because it was declared later.
    contexte->SetContexteUtilisateur(nullptr);
    utilisateur.SetExerciceSecteur(2025, 2);
    EXPECT_EQ(prepares.size(), 2U);

    const auto fake = TContexteComptable::CreateFakeUser(&rest_);
    fake->SetPreparePlans(prepare);
    // The handler is called by hand, so the unchanged count comes from the fake user itself and
    // not from a missing link.
    fake->ContexteUtilisateurChange(utilisateur);
    EXPECT_EQ(prepares.size(), 2U);
}

} // namespace
} // namespace ardela::session
