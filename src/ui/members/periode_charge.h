#pragma once

#include "members/groupes/dm_groupe.h"

#include <QDialog>

#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ardela::ui {

// "Définition d'une période": the title, the start and end of a session to the minute, and its
// memo; "VALIDER" stays disabled while a date is invalid or the end is not after the start.
class TPeriodeCharge : public QDialog {
    Q_OBJECT
public:
    explicit TPeriodeCharge(QWidget* parent);

    QLineEdit* Titre = nullptr;
    QDateEdit* Date1 = nullptr;
    QLineEdit* Heure1 = nullptr;
    QDateEdit* Date2 = nullptr;
    QLineEdit* Heure2 = nullptr;
    QLabel* Label3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* LMessage = nullptr;
    QPushButton* BtValider = nullptr;
    QPushButton* BtAnnuler = nullptr;

    void PutDate(QDateEdit& Dat, QLineEdit& Her, foundation::TDateTime VDate);
    std::optional<foundation::TDateTime> GetDate(const QDateEdit& Dat, const QLineEdit& Her) const;
    void Heure1Change();
};

// The session as the person confirmed it; none when cancelled.
std::optional<members::TPeriodeSaisie> EditePeriodeGroupe(const members::TPeriodeSaisie& Initial,
                                                          QWidget* parent);

} // namespace ardela::ui
