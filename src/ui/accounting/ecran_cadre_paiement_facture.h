#pragma once

#include <QDialog>

class QPushButton;

namespace ardela::session {
class TBase;
}

namespace ardela::ui {

class FabriqueCadres;
class TCadrePaiementFactures;

// "Gestion du paiement des factures": the modal window around the invoice payment frame.
class TEcranCadrePaiementFacture : public QDialog {
    Q_OBJECT
public:
    explicit TEcranCadrePaiementFacture(QWidget* parent = nullptr);

    // Shows the window modally with its frame connected to the base for as long as it is open.
    static void Execute(session::TBase& Base, QWidget* parent = nullptr);

    TCadrePaiementFactures* CadrePaiementFactures1 = nullptr;
    QPushButton* BtFermer = nullptr;
};

// Offers the window on the utility action "ActionTEcranCadrePaiementFacture".
void RegisterEcranCadrePaiementFacture(FabriqueCadres& fabrique);

} // namespace ardela::ui
