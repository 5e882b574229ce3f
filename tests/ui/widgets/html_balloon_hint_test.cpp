/*
 * Sends tooltip events to labels while a THTMLBalloonHint is alive, then reads from QToolTip what
 * the user would see.
 */
#include "ui/widgets/html_balloon_hint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

TEST(HTMLBalloonHint, HintsAreShownAsRichTextWithTheirLineBreaks)
{
    THTMLBalloonHint hints;
    QLabel field(QStringLiteral("Montant"));
    // The hint mixes markup with a plain line break; the markup must pass through and the break
    // must become a br tag.
    field.setToolTip(QStringLiteral("Montant <b>TTC</b>\nen euros"));
    field.show();
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), field.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&field, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<qt>Montant <b>TTC</b><br>en euros</qt>"));
    // QToolTip is shared by the whole program, and the next test expects no visible tip.
    QToolTip::hideText();
}

TEST(HTMLBalloonHint, AWidgetWithoutHintShowsNothing)
{
    THTMLBalloonHint hints;
    QLabel field;
    field.show();
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), field.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&field, &help);
    EXPECT_FALSE(QToolTip::isVisible());
}

} // namespace
} // namespace ardela::ui
