// The internal chart editor on the demonstration base: opened from the menu, a budget typed,
// typed back, validated, and kept or dropped when the screen is left.
#include "ui/accounting/edit_plan_interne.h"

#include "accounting/valeurs/valeur_plan.h"
#include "foundation/core/error_ardela.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/demo_compta_fixture.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ardela::ui {
namespace {

using foundation::Answer;
using foundation::Money;

// Drives the internal chart editor through a real shell window on the demonstration base and
// checks what reaches the stored chart. The screen is opened through its menu action, edits are
// typed into its fields, and stored values are then read back through the base's client, not from
// the screen. The window, held by the fixture, owns the screen that the test works on, so it must
// stay open for the whole test. Answers to the screen's questions are queued before the call that
// asks them.
class EditPlanInterneTest : public DemoComptaTest {
protected:
    TCadreEditPlanInterne& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterEditPlanInterne(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        QAction* menu = window_->Menus().Action("PlanEditPlanInterne");
        EXPECT_TRUE(menu->isVisible());
        menu->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TCadreEditPlanInterne*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }
    Money BudgetDe(const std::string& numero)
    {
        session::TContexteComptableSimple contexte(Base().ContexteComptable());
        contexte.SetPlanComptableInterne(data::TSQLPlanComptableInterne::StaticClass());
        return accounting::GetValuePI(Base().RestClient(), "Budget", contexte, numero);
    }
    static void Tape(QLineEdit* champ, const char* texte)
    {
        // setText alone does not emit textEdited, the signal Qt keeps for a user's typing, so it
        // is emitted by hand for the screen to notice the edit.
        champ->setText(QString::fromUtf8(texte));
        emit champ->textEdited(champ->text());
    }
};

TEST_F(EditPlanInterneTest, ABudgetTypedIsStoredOnlyWhenItDiffersAndIsValidated)
{
    auto& ecran = Ouvre();
    const auto comptes = ecran.NumerosAffiches();
    ASSERT_FALSE(comptes.empty()) << "the user's internal chart is listed";
    const std::string numero = comptes.front();
    ASSERT_TRUE(ecran.Selectionne(numero));
    // The text as the screen formats it is kept, so that typing it back compares equal and the
    // edit is dropped.
    const QString avant = ecran.Budget->text();
    EXPECT_FALSE(ecran.BPValider->isEnabled());
    Tape(ecran.Budget, "1 250,50");
    EXPECT_TRUE(ecran.BPValider->isEnabled() && ecran.Button1->isEnabled());
    EXPECT_FALSE(ecran.Grille->isEnabled()) << "the list waits for the edit";
    Tape(ecran.Budget, avant.toUtf8().constData());
    EXPECT_FALSE(ecran.Modifie()) << "the same value typed back is no change";
    EXPECT_FALSE(ecran.BPValider->isEnabled());
    Tape(ecran.Budget, "1 250,50");
    ecran.BPValider->click();
    EXPECT_FALSE(ecran.Modifie());
    EXPECT_EQ(BudgetDe(numero), Money::Parse("1250.50"));

    // A second field is edited and left unvalidated, so that leaving the screen has something to
    // ask about.
    Tape(ecran.BudgetDontMutualisation, "300");
    // A picture is saved only when the variable names a file; events are processed after the
    // resize so that the layout has settled before the grab.
    if (const char* capture = std::getenv("ARDELA_CAPTURE"); capture != nullptr) {
        window_->resize(1280, 800);
        QApplication::processEvents();
        EXPECT_TRUE(window_->grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }
    interaction_.QueueAnswer(Answer::Cancel);
    // Cancel is reported to the caller as EAbort, which stops the leaving before the screen is
    // disconnected; the same edit is then still there for the second attempt.
    EXPECT_THROW(ecran.DeConnect(false), foundation::EAbort);
    EXPECT_TRUE(ecran.Connecter() && ecran.Modifie()) << "Cancel keeps the screen and the edit";
    interaction_.QueueAnswer(Answer::Yes);
    ecran.DeConnect(false);
    EXPECT_FALSE(ecran.Connecter());
    session::TContexteComptableSimple contexte(Base().ContexteComptable());
    contexte.SetPlanComptableInterne(data::TSQLPlanComptableInterne::StaticClass());
    EXPECT_EQ(accounting::GetValuePI(Base().RestClient(), "BudgetDontMutualisation", contexte, numero),
              Money::Parse("300"))
        << "Yes stores it";
}

} // namespace
} // namespace ardela::ui
