/*
 * Tests TPatienceAuto, a modal waiting window bound to a scope: it shows on construction, refuses
 * to close by call or by Escape while work runs, and ends the running state on destruction.
 */
#include "ui/foundation/patience_auto.h"

#include "foundation/work/work_running.h"

#include <QTest>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

TEST(PatienceAuto, ShowsItsTitleAndStaysUntilTheTaskIsOver)
{
    {
        TPatienceAuto patience(QStringLiteral("Chargement des tables"));
        EXPECT_TRUE(patience.isVisible());
        // The window's caption does not take the title given; Titre returns that one.
        EXPECT_EQ(patience.windowTitle(), QStringLiteral("Patience ..."));
        EXPECT_EQ(patience.Titre(), QStringLiteral("Chargement des tables"));
        EXPECT_EQ(patience.windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(foundation::WorkRunning::IsRunning());

        EXPECT_FALSE(patience.close());
        QTest::keyClick(&patience, Qt::Key_Escape);
        EXPECT_TRUE(patience.isVisible());

        patience.SetTitre(QStringLiteral("Chargement des communes"));
        EXPECT_EQ(patience.Titre(), QStringLiteral("Chargement des communes"));
    }
    EXPECT_FALSE(foundation::WorkRunning::IsRunning());
}

} // namespace
} // namespace ardela::ui
