/*
 * Checks that a TraductionsQt object turns Qt's own button and dialog texts into French for as
 * long as it lives, and that the English ones return afterwards.
 */
#include "ui/foundation/traductions_qt.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

// the standard buttons every message box shows, while the translations are held and after
TEST(TraductionsQt, StandardButtonsSpeakFrenchWhileHeld)
{
    // Builds a new box at each call, since the button takes its text on creation, and removes the
    // mnemonic mark before comparing.
    const auto texte = [](QDialogButtonBox::StandardButton bouton) {
        QDialogButtonBox boite(bouton);
        return boite.button(bouton)->text().remove(QLatin1Char('&'));
    };
    {
        const TraductionsQt traductions;
        ASSERT_TRUE(traductions.Chargees());
        EXPECT_EQ(texte(QDialogButtonBox::Yes), QStringLiteral("Oui"));
        EXPECT_EQ(texte(QDialogButtonBox::No), QStringLiteral("Non"));
        EXPECT_EQ(texte(QDialogButtonBox::Cancel), QStringLiteral("Annuler"));
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("Ouvrir"));
    }
    EXPECT_EQ(texte(QDialogButtonBox::Yes), QStringLiteral("Yes"));
}

} // namespace
} // namespace ardela::ui
