/*
 * Ties both ways of dismissing the dialog, reject() and the window's close event, to one optional
 * scope that a subclass fills and empties through SetWorkRunning.
 */
#include "ui/foundation/work_dialog.h"

#include <QCloseEvent>

namespace ardela::ui {

WorkDialog::WorkDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setWindowModality(Qt::ApplicationModal);
}

void WorkDialog::SetWorkRunning(bool running)
{
    // Starts are not counted: a second true keeps the existing scope, and one false ends it.
    if (running && !running_) {
        running_.emplace();
    } else if (!running) {
        running_.reset();
    }
}

void WorkDialog::reject()
{
    if (!WorkIsRunning()) {
        QDialog::reject();
    }
}

void WorkDialog::closeEvent(QCloseEvent* event)
{
    if (WorkIsRunning()) {
        event->ignore();
    } else {
        QDialog::closeEvent(event);
    }
}

} // namespace ardela::ui
