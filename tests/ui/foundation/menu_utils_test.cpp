/*
 * Tests two helpers that go through a menu bar or a single menu and hide, or disable, the submenus
 * with nothing to offer. Their result tells whether anything usable is left.
 */
#include "ui/foundation/menu_utils.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

// A menu bar: Fichier (Ouvrir, separator, Récents (only a hidden item)), Outils (only a separator).
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fichier_ = bar_.addMenu("Fichier");
        ouvrir_ = fichier_->addAction("Ouvrir");
        fichier_->addSeparator();
        recents_ = fichier_->addMenu("Récents");
        ancien_ = recents_->addAction("ancien.s3db");
        // Hidden from the start, so that Récents has an item but nothing to show.
        ancien_->setVisible(false);
        outils_ = bar_.addMenu("Outils");
        outils_->addSeparator();
    }

    QMenuBar bar_;
    QMenu* fichier_ = nullptr;
    QAction* ouvrir_ = nullptr;
    QMenu* recents_ = nullptr;
    QAction* ancien_ = nullptr;
    QMenu* outils_ = nullptr;
};

TEST_F(MenuTest, MasqueMenusVidesHidesMenusWithNothingToShow)
{
    EXPECT_TRUE(MasqueMenusVides(&bar_));
    EXPECT_TRUE(fichier_->menuAction()->isVisible());
    EXPECT_FALSE(recents_->menuAction()->isVisible());
    EXPECT_FALSE(outils_->menuAction()->isVisible());

    // Showing the item again brings its menu back.
    ancien_->setVisible(true);
    EXPECT_TRUE(MasqueMenusVides(&bar_));
    EXPECT_TRUE(recents_->menuAction()->isVisible());

    ouvrir_->setVisible(false);
    ancien_->setVisible(false);
    // Called on a menu instead of the bar, the helper also hides that menu's own entry when
    // nothing is left in it.
    EXPECT_FALSE(MasqueMenusVides(fichier_));
    EXPECT_FALSE(fichier_->menuAction()->isVisible());
}

TEST_F(MenuTest, DesactiveMenusVidesDisablesMenusWithNothingEnabled)
{
    // SetUp hides this item; it is shown again so that its disabled state is the only thing that
    // empties the menu.
    ancien_->setVisible(true);
    ancien_->setEnabled(false);
    EXPECT_TRUE(DesactiveMenusVides(&bar_));
    EXPECT_TRUE(fichier_->menuAction()->isEnabled());
    EXPECT_FALSE(recents_->menuAction()->isEnabled());
    EXPECT_FALSE(outils_->menuAction()->isEnabled());
    EXPECT_TRUE(recents_->menuAction()->isVisible());
}

} // namespace
} // namespace ardela::ui
