// The yearly creation of tax receipts: the year dialog's rules, and the main window's action on
// the demonstration base, which refuses a year not over and any sector but the first.
#include "ui/members/cerfa_annee_form.h"

#include "session/base/base.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/test_scope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;
using namespace login_steps;

// Tests the year dialog through its widgets and the period it returns, then the refusal text for a
// given day, and last the menu action that joins the two. The first three tests need no server and
// use fixed dates. The last one opens the main window, queues the answer to the warning and drives
// the dialog from a callback set before the action is triggered, so its result depends on the
// present date.
TEST(CerfaAnneeFormTest, AFiscalYearInOneCivilYearOffersItChosenAndTheButtonFollowsTheCheckBox)
{
    TCerfaAnneeForm dialogue(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), nullptr);
    ASSERT_EQ(dialogue.ListAnnee->count(), 1);
    EXPECT_EQ(dialogue.ListAnnee->currentIndex(), 0);
    EXPECT_FALSE(dialogue.ListAnnee->isEnabled());
    EXPECT_FALSE(dialogue.BPMake->isEnabled());
    dialogue.CBOk->click();
    EXPECT_TRUE(dialogue.ListAnnee->isEnabled());
    EXPECT_TRUE(dialogue.BPMake->isEnabled());
    EXPECT_EQ(dialogue.DateDebut(), EncodeDate(2024, 1, 1));
    EXPECT_EQ(dialogue.DateFin(), EncodeDate(2024, 12, 31));
    dialogue.CBOk->click();
    EXPECT_FALSE(dialogue.BPMake->isEnabled());
}

// Each civil year is cut to the limits of the fiscal year: 2024 gives 1 July to 31 December 2024,
// and 2025 gives 1 January to 30 June 2025.
TEST(CerfaAnneeFormTest, AFiscalYearOverTwoCivilYearsWaitsForAYearAndBoundsItsPeriod)
{
    TCerfaAnneeForm dialogue(EncodeDate(2024, 7, 1), EncodeDate(2025, 6, 30), nullptr);
    ASSERT_EQ(dialogue.ListAnnee->count(), 2);
    EXPECT_EQ(dialogue.ListAnnee->currentIndex(), -1);
    EXPECT_EQ(dialogue.Annee(), 2024); // none chosen: the start's year
    dialogue.CBOk->click();
    // The box alone is not enough here: the button needs both the box and a chosen year, and index
    // -1 means none.
    EXPECT_FALSE(dialogue.BPMake->isEnabled());
    dialogue.ListAnnee->setCurrentIndex(1);
    EXPECT_TRUE(dialogue.BPMake->isEnabled());
    EXPECT_EQ(dialogue.DateDebut(), EncodeDate(2025, 1, 1));
    EXPECT_EQ(dialogue.DateFin(), EncodeDate(2025, 6, 30));
    dialogue.ListAnnee->setCurrentIndex(0);
    EXPECT_EQ(dialogue.DateDebut(), EncodeDate(2024, 7, 1));
    EXPECT_EQ(dialogue.DateFin(), EncodeDate(2024, 12, 31));
}

// The last day of the year is still refused and the first day of the next is accepted. An empty
// string means no refusal.
TEST(CerfaAnneeFormTest, AYearIsMadeOnlyOnceItIsOver)
{
    EXPECT_EQ(members::RefusAnneeNonFinie(2024, EncodeDate(2024, 12, 31)),
              "Pour générer \"en masse\" les reçus de l'année 2024\rIl faut que l'année soit fini\r"
              "Vous ne pourrais donc le faire qu'a partir du 1er janvier 2025");
    EXPECT_EQ(members::RefusAnneeNonFinie(2024, EncodeDate(2025, 1, 1)), "");
}

class CerfaAnneeActionTest : public LocalServerStartupTest {
protected:
    ~CerfaAnneeActionTest() override { window_.reset(); }

    void Fenetre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterCerfaAnnee(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(CerfaAnneeActionTest, TheActionAsksTheYearAndRefusesOneNotOver)
{
    Fenetre();
    ASSERT_NE(window_->Base(), nullptr);
    QAction* action = window_->Menus().Action("ActionGenererRecuFiscaux");
    ASSERT_TRUE(action->isVisible());
    const int annee = static_cast<int>(window_->Base()->AnneeExercice());
    // Queued first, since the warning is asked while the action is being triggered.
    interaction_.QueueAnswer(foundation::Answer::Yes);
    // Set inside the callback: without it, a dialog that never opened would skip the checks in
    // there unnoticed.
    bool montre = false;
    WhenShown<TCerfaAnneeForm>([&](TCerfaAnneeForm& dialogue) {
        montre = true;
        EXPECT_EQ(dialogue.Annee(), foundation::YearOf(window_->Base()->DebutExercice()));
        dialogue.CBOk->click();
        // A fiscal year over two civil years opens with none chosen, so the last is taken (index 1
        // of 2); with a single year index 0 is already set.
        if (dialogue.ListAnnee->currentIndex() < 0) {
            dialogue.ListAnnee->setCurrentIndex(dialogue.ListAnnee->count() - 1);
        }
        EXPECT_TRUE(dialogue.BPMake->isEnabled());
        dialogue.BPMake->click();
    });
    action->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(montre) << annee;
    const auto& demandes = interaction_.asked();
    ASSERT_GE(demandes.size(), 2U);
    // The warning comes just before the refusal, hence size - 2. Searching backwards from position
    // 0 can match only at the start, so this is a "starts with" test.
    EXPECT_EQ(demandes[demandes.size() - 2].text.rfind("Si vous continuez, toutes les saisies", 0), 0U);
    // Once the year is over the refusal would be an empty string, so the test stops here before
    // comparing texts.
    ASSERT_LE(foundation::YearOf(foundation::Now()), annee)
        << "the demonstration's fiscal year is the current one";
    EXPECT_EQ(demandes.back().text, members::RefusAnneeNonFinie(annee, foundation::Now()));
    EXPECT_TRUE(interaction_.AllAnswersUsed());
    // No: nothing asked further
    interaction_.QueueAnswer(foundation::Answer::No);
    const auto avant = interaction_.asked().size();
    action->trigger();
    QApplication::processEvents();
    // The one new entry is the warning itself; neither the year dialog nor a refusal follows it.
    EXPECT_EQ(interaction_.asked().size(), avant + 1);
}

} // namespace
} // namespace ardela::ui
