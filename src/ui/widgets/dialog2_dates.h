#pragma once

#include "foundation/core/date_time.h"

#include <QDialog>
#include <QString>

class QDateEdit;
class QLabel;
class QPushButton;

namespace ardela::ui {

// A modal dialog asking two dates, each under its own caption. The caller shows it and reads
// Date1 and Date2 when the result is OK.
class TDialog2Dates : public QDialog {
    Q_OBJECT
public:
    TDialog2Dates(const QString& Caption1, const QString& Caption2, foundation::TDateTime Date1,
                  foundation::TDateTime Date2, QWidget* parent = nullptr);

    foundation::TDateTime Date1() const;
    foundation::TDateTime Date2() const;

    QLabel* Label1 = nullptr;
    QDateEdit* JvDateEdit1 = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* JvDateEdit2 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace ardela::ui
