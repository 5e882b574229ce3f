/*
 * Filters tooltip events for the whole application: when a widget with a tooltip receives one, the
 * text is turned into rich text, shown at the pointer, and the event stops there. Other events
 * pass through untouched.
 */
#include "ui/widgets/html_balloon_hint.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace ardela::ui {

THTMLBalloonHint::THTMLBalloonHint()
{
    qApp->installEventFilter(this);
}

THTMLBalloonHint::~THTMLBalloonHint()
{
    qApp->removeEventFilter(this);
}

QString THTMLBalloonHint::HintHtml(const QString& hint)
{
    QString html = hint;
    // The pair goes first: "a\r\nb" gives "a<br>b", with no stray \r left.
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>")).replace(u'\n', QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + html + QStringLiteral("</qt>");
}

bool THTMLBalloonHint::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->toolTip().isEmpty()) {
        return false;
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), HintHtml(widget->toolTip()), widget, {}, widget->toolTipDuration());
    return true;
}

} // namespace ardela::ui
