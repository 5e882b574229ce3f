#pragma once

// The year dialog of the yearly mass creation of tax receipts: the civil years of the fiscal
// year, and a check box the user ticks to say the entries may be locked.

#include "members/dons/gestion_cerfa.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class FabriqueCadres;
class TFormProgress;

// The progress window of a creation of receipts, made and shown on first use.
TFormProgress& FenetreCreationRecus(std::unique_ptr<TFormProgress>& Fenetre, QWidget* parent);

class TCerfaAnneeForm : public QDialog {
    Q_OBJECT
public:
    TCerfaAnneeForm(foundation::TDateTime DebutExercice, foundation::TDateTime FinExercice, QWidget* parent);

    // The dialog on the open base's fiscal year; on "Créer les reçus" the creation runs. True
    // when it ran to its end.
    static bool Execute(session::IBaseComptable& Base, QWidget* parent);

    // The chosen year, or the year of the fiscal year's start when none is chosen.
    int Annee() const;
    foundation::TDateTime DateDebut() const;
    foundation::TDateTime DateFin() const;
    // The year list follows the check box, the button the check box and a chosen year.
    void MetAJourEtat();

    QComboBox* ListAnnee = nullptr;
    QCheckBox* CBOk = nullptr;
    QPushButton* BPCancel = nullptr;
    QPushButton* BPMake = nullptr;

private:
    foundation::TDateTime debut_;
    foundation::TDateTime fin_;
};

// The main window's action for the tax receipts of a year.
void RegisterCerfaAnnee(FabriqueCadres& fabrique);

} // namespace ardela::ui
