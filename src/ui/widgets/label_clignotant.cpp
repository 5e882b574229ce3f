/*
 * Blinks by flipping a flag every 500 ms and skipping the base painting while it is off. The
 * request to blink is kept apart from the running timer, so showing the label again resumes it.
 */
#include "ui/widgets/label_clignotant.h"

namespace ardela::ui {

TLabelClignotant::TLabelClignotant(const QString& texte, QWidget* parent) : QLabel(texte, parent)
{
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] {
        allume_ = !allume_;
        update();
    });
}

void TLabelClignotant::SetClignote(bool value)
{
    demande_ = value;
    allume_ = true;
    // A request made while hidden is only stored; showEvent starts the timer.
    if (value && isVisible()) {
        timer_.start();
    } else {
        timer_.stop();
    }
    update();
}

void TLabelClignotant::paintEvent(QPaintEvent* event)
{
    if (allume_) {
        QLabel::paintEvent(event);
    }
}

void TLabelClignotant::hideEvent(QHideEvent* event)
{
    // a hidden label costs no timer
    timer_.stop();
    allume_ = true;
    QLabel::hideEvent(event);
}

void TLabelClignotant::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    if (demande_) {
        timer_.start();
    }
}

} // namespace ardela::ui
