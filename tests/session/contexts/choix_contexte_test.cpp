/*
 * Checks the lists from which a user picks a sector and a fiscal year, and the rules that decide
 * whether to ask at all. The fixture fills a small local base, and ContexteSur grants rights
 * before it builds the user's context, which the sector lists then read together with the base.
 * The rule tests at the end need no base: they pass plain values and compare the decision.
 */
#include "session/contexts/choix_contexte.h"

#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

// Sectors "Siège", "Nord", "Sud"; the user U1 holds rows on the given sectors.
class ChoixContexteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto model = std::make_shared<const data::TSQLModel>(
            std::vector<const foundation::ClassDescriptor*>{
                &data::TSQLAuthGroup::StaticClass(), &data::TSQLUtilisateurBase::StaticClass(),
                &data::TSQLSecteur::StaticClass(), &data::TSQLDroitsSecteur::StaticClass(),
                &data::TSQLExercices::StaticClass()},
            "root");
        rest_ = std::make_unique<data::TSQLRestLocal>((folder_.path() / "base.s3db").string(), model);
        rest_->CreateMissingTables();
        // The order of insertion gives the IDs that the tests rely on: Siège is 1, Nord 2 and Sud
        // 3.
        for (const char* nom : {"Siège", "Nord", "Sud"}) {
            ardela::testing::AddSector(*rest_, nom);
        }
        userId_ = ardela::testing::AddUser(*rest_, "u1@asso.fr", "U1");
    }

    // Rights stay in the base, so a second call in the same test adds to those of the first. The
    // context receives a bare pointer to rest_ and must not outlive it.
    std::unique_ptr<TContexteUtilisateur> ContexteSur(const std::vector<TID>& secteurs)
    {
        for (TID secteur : secteurs) {
            ardela::testing::AddRights(*rest_, secteur, {}, "U1");
        }
        auto contexte = std::make_unique<TContexteUtilisateur>(rest_.get(), userId_, false);
        contexte->SetMembreAssistance({});
        return contexte;
    }

    void AddExercice(const std::string& intitule, int annee)
    {
        data::TSQLExercices exercice;
        // The year serves as the ID, so the tests can name a fiscal year by its number.
        exercice.ID = annee;
        exercice.Intitule = intitule;
        exercice.FinExercice = foundation::EncodeDate(annee, 12, 31);
        rest_->Add(exercice, true, true);
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> rest_;
    TID userId_ = 0;
};

TEST_F(ChoixContexteTest, SectorListSelectsTheCurrentSectorAndIsDisabledForASingleOne)
{
    auto seul = ContexteSur({2});
    const auto liste = TChoixContexte::ListeSecteurs(*rest_, *seul);
    EXPECT_EQ(liste.items, (std::vector<TItemListe>{{"Nord", 2}}));
    EXPECT_EQ(liste.SelectedID(), 2);
    EXPECT_FALSE(liste.enabled);

    // U1 now holds sectors 2, 3 and 1, since the right on 2 remains from the call above.
    auto plusieurs = ContexteSur({3, 1});
    plusieurs->SetExerciceSecteur(2024, 3);
    const auto deux = TChoixContexte::ListeSecteurs(*rest_, *plusieurs);
    // Sector 1 comes last, although "Siège" sorts before "Sud".
    EXPECT_EQ(deux.items, (std::vector<TItemListe>{{"Nord", 2}, {"Sud", 3}, {"Siège", 1}}));
    EXPECT_EQ(deux.SelectedID(), 3);
    EXPECT_TRUE(deux.enabled);
    // With no current sector, the selection falls back to the first item, here Nord.
    plusieurs->SetExerciceSecteur(2024, 0);
    EXPECT_EQ(TChoixContexte::ListeSecteurs(*rest_, *plusieurs).SelectedID(), 2);

    // The list for attribution leaves out sector 1, even though the user has rights on it.
    const auto attribution = TChoixContexte::ListeSecteursAttribution(*rest_, *plusieurs);
    EXPECT_EQ(attribution.items, (std::vector<TItemListe>{{"Nord", 2}, {"Sud", 3}}));
    EXPECT_EQ(attribution.SelectedID(), 2);
}

TEST_F(ChoixContexteTest, AttributionWithoutAnySectorButTheFirstOffersNothing)
{
    auto contexte = ContexteSur({1});
    const auto liste = TChoixContexte::ListeSecteursAttribution(*rest_, *contexte);
    EXPECT_TRUE(liste.items.empty());
    // An empty list answers 0 and does not raise, so callers must treat 0 as no choice.
    EXPECT_EQ(liste.SelectedID(), 0);
}

TEST_F(ChoixContexteTest, FiscalYearsComeMostRecentFirstAndCarryTheYearTheyEnd)
{
    // Added oldest first, so the expected order cannot be the order of insertion.
    AddExercice("Exercice 2023", 2023);
    AddExercice("Exercice 2024", 2024);
    // The second argument is the year to select; 0 stands for none, and the most recent year is
    // then chosen.
    const auto liste = TChoixContexte::ListeExercices(*rest_, 0);
    EXPECT_EQ(liste.items, (std::vector<TItemListe>{{"Exercice 2024", 2024}, {"Exercice 2023", 2023}}));
    EXPECT_EQ(liste.SelectedID(), 2024);
    EXPECT_TRUE(liste.enabled);
    EXPECT_EQ(TChoixContexte::ListeExercices(*rest_, 2023).SelectedID(), 2023);
}

TEST(ChoixContexteRulesTest, TheDialogAtOpening)
{
    struct Case {
        bool charge;
        bool autoOpen;
        int exercices;
        int secteurs;
        bool dialogue;
    };
    // Nothing loaded opens the dialog, even with a single year and sector. Once loaded, autoOpen
    // suppresses it; otherwise it opens as soon as there is more than one year or more than one
    // sector.
    for (const Case& c : std::vector<Case>{{false, true, 1, 1, true},
                                           {true, true, 3, 2, false},
                                           {true, false, 1, 1, false},
                                           {true, false, 2, 1, true},
                                           {true, false, 1, 2, true}}) {
        EXPECT_EQ(TChoixContexte::DialogueAOuverture(c.charge, c.autoOpen, c.exercices, c.secteurs),
                  c.dialogue)
            << c.charge << c.autoOpen << c.exercices << c.secteurs;
    }
}

TEST(ChoixContexteRulesTest, ExecuteModeSaisieAsksOnlyWhenNothingElseDecides)
{
    struct Case {
        TID defaut;
        TID courant;
        int nombre;
        TID attendu;
        bool demande;
    };
    // A default of 3 wins over the current sector. Without a default, a current sector of 2 is
    // taken; with 1 as current, a single sector needs no question, but four do. The answer 7
    // occurs nowhere in the inputs, so it can only come from the callback.
    for (const Case& c : std::vector<Case>{{3, 1, 4, 3, false},
                                           {3, 2, 4, 3, false},
                                           {0, 2, 4, 2, false},
                                           {0, 1, 1, 1, false},
                                           {0, 1, 4, 7, true},
                                           {0, 0, 4, 7, true}}) {
        // Records whether the callback ran, because a correct result alone would not reveal a
        // needless question.
        bool demande = false;
        EXPECT_EQ(TChoixContexte::ExecuteModeSaisie(c.defaut, c.courant, c.nombre,
                                                    [&] {
                                                        demande = true;
                                                        return TID{7};
                                                    }),
                  c.attendu);
        EXPECT_EQ(demande, c.demande);
    }
}

} // namespace
} // namespace ardela::session
