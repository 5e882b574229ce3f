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
        fichier = bar.addMenu("Fichier");
        ouvrir = fichier->addAction("Ouvrir");
        fichier->addSeparator();
        recents = fichier->addMenu("Récents");
        ancien = recents->addAction("ancien.s3db");
        ancien->setVisible(false);
        outils = bar.addMenu("Outils");
        outils->addSeparator();
    }

    QMenuBar bar;
    QMenu* fichier = nullptr;
    QAction* ouvrir = nullptr;
    QMenu* recents = nullptr;
    QAction* ancien = nullptr;
    QMenu* outils = nullptr;
};

TEST_F(MenuTest, MasqueMenusVidesHidesMenusWithNothingToShow)
{
    EXPECT_TRUE(MasqueMenusVides(&bar));
    EXPECT_TRUE(fichier->menuAction()->isVisible());
    EXPECT_FALSE(recents->menuAction()->isVisible());
    EXPECT_FALSE(outils->menuAction()->isVisible());

    // Showing the item again brings its menu back.
    ancien->setVisible(true);
    EXPECT_TRUE(MasqueMenusVides(&bar));
    EXPECT_TRUE(recents->menuAction()->isVisible());

    ouvrir->setVisible(false);
    ancien->setVisible(false);
    EXPECT_FALSE(MasqueMenusVides(fichier));
    EXPECT_FALSE(fichier->menuAction()->isVisible());
}

TEST_F(MenuTest, DesactiveMenusVidesDisablesMenusWithNothingEnabled)
{
    ancien->setVisible(true);
    ancien->setEnabled(false);
    EXPECT_TRUE(DesactiveMenusVides(&bar));
    EXPECT_TRUE(fichier->menuAction()->isEnabled());
    EXPECT_FALSE(recents->menuAction()->isEnabled());
    EXPECT_FALSE(outils->menuAction()->isEnabled());
    EXPECT_TRUE(recents->menuAction()->isVisible());
}

} // namespace
} // namespace ardela::ui
