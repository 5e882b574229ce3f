#pragma once

// The form that proposes and posts the allocation of the year's result to the reserves.

#include "accounting/exercices/affectation_resultat.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class FabriqueCadres;
class TMenuAide;

class TEcranAffectationResultat : public QDialog {
public:
    TEcranAffectationResultat(session::IBaseComptable& base, accounting::TAffectationResultat proposition,
                              QWidget* parent);
    ~TEcranAffectationResultat() override;

    // The proposal for the open base's year, shown modally; a balance the proposal refuses is told
    // and the form does not open.
    static void Execute(session::IBaseComptable& base, QWidget* parent);

    QLabel* TOD1 = nullptr;
    QLabel* Compte1Debit = nullptr;
    QLabel* Compte1Credit = nullptr;
    QLabel* Montant1 = nullptr;
    QLabel* TOD2 = nullptr;
    QLabel* Compte2 = nullptr;
    QComboBox* CompteReserve = nullptr;
    QLabel* Montant2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* btnAideEnLigne = nullptr;
    const TMenuAide& Aide() const { return *fAide; }

private:
    void Button2Click();

    session::IBaseComptable& Fbase;
    accounting::TAffectationResultat proposition_;
    std::unique_ptr<TMenuAide> fAide;
};

// "Ecritures d'affection de résultat" in the main window's utilities.
void RegisterAffectationResultat(FabriqueCadres& fabrique);

} // namespace ardela::ui
