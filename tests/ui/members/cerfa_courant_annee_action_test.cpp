// The person screen's action for a tax receipt in the course of the year, on the demonstration
// base: in the screen's action menu, named after the current person, and asking its
// confirmation before anything is generated.
#include "data/model/records_member_base.h"
#include "ui/members/personne_detail.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/test_scope.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using namespace login_steps;

// Opens the person screen in the main window, types and saves a new person through its widgets,
// then looks for the receipt action in the window's menu. The person has to be saved first,
// because the action is disabled during typing and its text carries the saved name. Cancelling the
// confirmation must leave no receipt row for that person.
class CerfaCourantAnneeActionTest : public LocalServerStartupTest {
protected:
    ~CerfaCourantAnneeActionTest() override { window_.reset(); }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(CerfaCourantAnneeActionTest, TheActionNamesTheCurrentPersonAndAsksBeforeAnything)
{
    FabriqueCadres fabrique;
    RegisterShellFrames(fabrique);
    RegisterPersonneDetail(fabrique);
    window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
    window_->Menus().Action("actPersonne")->trigger();
    QApplication::processEvents();
    auto* personnes = dynamic_cast<TPersonneDetail*>(window_->CadreEnCours());
    ASSERT_NE(personnes, nullptr);
    QTest::mouseClick(personnes->BNouveau, Qt::LeftButton);
    EXPECT_FALSE(personnes->ActionCerfaCourantAnnee->isEnabled()) << "no receipt for a person being typed";
    personnes->Nom->setFocus();
    QTest::keyClicks(personnes->Nom, QStringLiteral("Durand"));
    personnes->Prenom->setFocus();
    QTest::keyClicks(personnes->Prenom, QStringLiteral("Anne"));
    // The save asks for the family's name, so the input is queued before the click.
    interaction_.QueueInput(std::string("Famille Durand"));
    QTest::mouseClick(personnes->BValider, Qt::LeftButton);
    QApplication::processEvents();
    // A positive number shows that the person was saved; the last query uses it too.
    ASSERT_GT(personnes->NumeroCourant(), 0);

    QAction* recu = nullptr;
    // Matched on the start of its text, since the end changes with the current person.
    for (QAction* item : window_->Menus().Menu(QStringLiteral("Action"))->actions()) {
        if (item->text().startsWith(QStringLiteral("Création d'un reçu fiscal en cours d'année"))) {
            recu = item;
        }
    }
    ASSERT_NE(recu, nullptr) << "in the screen's action menu";
    EXPECT_TRUE(recu->isEnabled());
    // The surname typed as "Durand" is shown in capitals while the first name stays as typed, and
    // two spaces follow "pour".
    EXPECT_EQ(recu->text(), QStringLiteral("Création d'un reçu fiscal en cours d'année pour  Anne DURAND"));

    const auto avant = interaction_.asked().size();
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    recu->trigger();
    QApplication::processEvents();
    // Exactly one question is expected, and ASSERT guards the reading of the last entry below.
    ASSERT_EQ(interaction_.asked().size(), avant + 1);
    EXPECT_EQ(interaction_.asked().back().text.rfind(
                  "Attention, vous allez générer un reçu fiscal pour la personne sélectionnée.", 0),
              0u);
    EXPECT_TRUE(interaction_.AllAnswersUsed());
    // The answer was Cancel, so no row may exist for this person.
    EXPECT_TRUE(window_->Base()
                    ->RestClient()
                    .RetrieveRows<data::TSQLHistoriqueDonSynthese>(
                        "Personne=?", {foundation::Value(personnes->NumeroCourant())})
                    .empty());
}

} // namespace
} // namespace ardela::ui
