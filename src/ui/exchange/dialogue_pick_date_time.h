#pragma once

// The choice of the moment at which the server sends a mailing: year, month, day, hour and
// minute, never before the moment the choice was opened.

#include "foundation/core/date_time.h"

#include <QDialog>

class QDateTimeEdit;

namespace ardela::ui {

class TDialoguePickDateTime : public QDialog {
    Q_OBJECT
public:
    explicit TDialoguePickDateTime(QWidget* AOwner = nullptr);

    // Shows the choice starting at DateTime (or at now when that is earlier); DateTime receives
    // the value shown, also on "Annuler". True on "OK".
    static bool GetDateTime(QWidget* AOwner, foundation::TDateTime& DateTime);

    void SetDateTime(foundation::TDateTime value);
    foundation::TDateTime DateTime() const;

    QDateTimeEdit* Picker = nullptr;
};

} // namespace ardela::ui
