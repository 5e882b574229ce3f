// The tax-receipt screen on the demonstration base: reached from the main window, its receipts
// of the year, the counts of each way of selecting, and the fixing asked for and done by the
// server.
#include "ui/members/cadre_cerfas.h"

#include "data/model/records_member_base.h"
#include "members/dons/generation_cerfa.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/test_scope.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using namespace login_steps;

// Opens the receipts screen through the main window's menu and checks that the count shown follows
// the way of selecting. Ouvre registers the frames, builds the window on the demonstration base,
// triggers the action and returns the current frame, or null when the action is absent or hidden
// or another frame came up. The frame is reached through window_, which the destructor releases
// before the base fixture is torn down.
class CadreCerfasTest : public LocalServerStartupTest {
protected:
    ~CadreCerfasTest() override { window_.reset(); }

    TCadreCerfas* Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterCadreCerfas(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        auto* action = window_->Menus().Action("actCerfa");
        if (action == nullptr || !action->isVisible()) {
            return nullptr;
        }
        action->trigger();
        QApplication::processEvents();
        return dynamic_cast<TCadreCerfas*>(window_->CadreEnCours());
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(CadreCerfasTest, TheScreenListsTheYearsReceiptsAndCountsEachSelection)
{
    auto* cadre = Ouvre();
    ASSERT_NE(cadre, nullptr) << "screen 25 reachable from the main window";
    // The count is read from the grid, so the test does not depend on how many receipts the
    // demonstration base holds.
    const int lignes = cadre->ViewCerfa->rowCount();
    EXPECT_TRUE(cadre->ModeSelection0->isChecked());
    EXPECT_EQ(static_cast<int>(cadre->Selection().size()), lignes);
    EXPECT_EQ(cadre->Comptes[0]->text(),
              QString::number(lignes) + QStringLiteral(" enregistrements sélectionnés"));

    QTest::mouseClick(cadre->ModeSelection1, Qt::LeftButton);
    // In this second mode the selection follows the rows picked in the grid, so clearing them must
    // empty it and disable the fixing.
    cadre->ViewCerfa->clearSelection();
    QApplication::processEvents();
    EXPECT_TRUE(cadre->Selection().empty()) << "nothing picked";
    EXPECT_FALSE(cadre->btnFixeCerfa->isEnabled());
    EXPECT_EQ(cadre->Comptes[0]->text(), QStringLiteral("0 enregistrements sélectionnés"));
}

} // namespace
} // namespace ardela::ui
