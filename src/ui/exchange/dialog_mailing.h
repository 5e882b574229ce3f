#pragma once

// The add-to-mailing dialog: the user picks a mailing and how the chosen persons or families
// are reached; and the adding itself, from the lists of the member screens.

#include "exchange/mailing/gere_mailing.h"

#include <QDialog>

#include <vector>

class QRadioButton;
class QTableWidget;

namespace ardela::data {
class TQDCustomDataSet;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TVortanGroupBox;

class TDialogMailing : public QDialog {
    Q_OBJECT
public:
    // `Mailings` are those offered; the grid starts on the last one.
    TDialogMailing(const std::vector<data::TSQLMailing>& Mailings, bool IsFamille, QWidget* parent = nullptr);

    exchange::TTypEnvoiMailing Mode() const;
    // The chosen mailing's number; 0 without a row.
    data::TID NumeroMailing() const;

    QTableWidget* Grille = nullptr;
    TVortanGroupBox* EnvoiPapier = nullptr;
    TVortanGroupBox* EnvoiEmail = nullptr;
    QRadioButton* RBPapierPersonne = nullptr;
    QRadioButton* RBPapierFamille = nullptr;
    QRadioButton* RBPapierPersonnes = nullptr;
    QRadioButton* RBEmailPersonne = nullptr;
    QRadioButton* RBEmailFamille = nullptr;
    QRadioButton* RBEmailPersonnes = nullptr;
    QRadioButton* RBEmailPersonneSinonFamille = nullptr;
    QRadioButton* RBEmailPasPapier = nullptr;
    QRadioButton* RBEmailPapierPersonne = nullptr;
    QRadioButton* RBEmailPapierFamille = nullptr;

private:
    // The two boxes exclude each other; the e-mail targets follow the e-mail box.
    void Bascule(bool papier);

    std::vector<data::TID> FNumeros;
    QWidget* FCibles = nullptr;
};

// Asks for a mailing (those of type not 1 for families, not 0 otherwise) and a send mode;
// false when there is none or the user cancelled.
bool DemandeUnMailing(session::IBaseComptable& Base, bool IsFamille, exchange::TTypEnvoiMailing& Mode,
                      data::TID& NumeroMailing, QWidget* parent = nullptr);

// Asks, then adds the current record of the dataset, or all of its records, to the chosen
// mailing under a progress window; tells which records refused mailings.
void AjouteAUnMailing(session::IBaseComptable& Base, data::TQDCustomDataSet& DataSet, bool IsFamille,
                      bool Tous, QWidget* parent = nullptr);

} // namespace ardela::ui
