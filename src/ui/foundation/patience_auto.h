#pragma once

#include "ui/foundation/work_dialog.h"

class QLabel;

namespace ardela::ui {

// "Patience ..." with a title and a busy bar, for a task without measurable steps. It shows
// itself when made; the caller destroys it when the task is over. The task runs for the
// window's whole life, so it cannot be closed by the user.
class TPatienceAuto : public WorkDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 90;

    // `mainForm` is the window it is centred on; it does not own this one.
    explicit TPatienceAuto(const QString& Titre, QWidget* mainForm = nullptr);

    QString Titre() const;
    void SetTitre(const QString& value); // repaints and processes pending events

private:
    QLabel* txtTitreTexte;
};

} // namespace ardela::ui
