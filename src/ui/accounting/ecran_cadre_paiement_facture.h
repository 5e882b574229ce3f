#pragma once

#include <QDialog>

#include <memory>

class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class FabriqueCadres;
class TCadrePaiementFactures;
class TMenuAide;

// "Gestion du paiement des factures": the modal window around the invoice payment frame.
class TEcranCadrePaiementFacture : public QDialog {
    Q_OBJECT
public:
    // The help menu offers the pages of the payment screen for that base.
    explicit TEcranCadrePaiementFacture(session::IBaseComptable* Base, QWidget* parent = nullptr);
    ~TEcranCadrePaiementFacture() override;

    // Shows the window modally with its frame connected to the base for as long as it is open.
    static void Execute(session::IBaseComptable& Base, QWidget* parent = nullptr);

    TCadrePaiementFactures* CadrePaiementFactures1 = nullptr;
    QPushButton* BtFermer = nullptr;
    QPushButton* BtAide = nullptr;

private:
    std::unique_ptr<TMenuAide> fAide;
};

// Offers the window on the utility action "ActionTEcranCadrePaiementFacture".
void RegisterEcranCadrePaiementFacture(FabriqueCadres& fabrique);

} // namespace ardela::ui
