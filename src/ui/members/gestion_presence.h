#pragma once

#include "members/groupes/presence_groupe.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace ardela::data {
class TQDConnection;
}

namespace ardela::ui {

// "Gestion des Présences": one row per inscribed person, one column per session under its dates
// written upwards, a click ticks a cell, the two rows under the persons tick or clear a whole
// session; "VALIDER" saves.
class TGestionPresence : public QDialog {
    Q_OBJECT
public:
    TGestionPresence(data::TQDConnection& Connection, data::TID Groupe, const QString& Mnemonique,
                     QWidget* parent);

    QTableWidget* Grid = nullptr;
    QPushButton* BtValider = nullptr;
    QPushButton* BtAnnuler = nullptr;

    const members::TMatricePresence& Matrice() const { return matrice_; }
    int LigButton() const { return static_cast<int>(matrice_.Membres().size()) + 1; }
    // A click on that cell, as the grid's.
    void GridClick(int Row, int Column);
    // Saves, the failure shown; false when it failed and the dialog stays open.
    bool Sauve();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChargeTablePresence(const QString& Mnemonique);
    void AfficheCellule(int Row, int Column);

    data::TQDConnection& connection_;
    members::TMatricePresence matrice_;
};

// Opens the dialog on the group and saves when it is confirmed.
void OuvreGestionPresence(data::TQDConnection& Connection, data::TID Groupe, const QString& Mnemonique,
                          QWidget* parent);

} // namespace ardela::ui
