#pragma once

// The choice of a workbook to load or of the place to save one: the space common to the base's
// users, the user's own space, or a file of the disk.

#include "reports/tableur/stockage_tableau.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TDialogChoixTableauForm : public QDialog {
    Q_OBJECT
public:
    TDialogChoixTableauForm(session::IBaseComptable& aBase, bool Chargement, QWidget* parent = nullptr);

    // The reference chosen; Valide when the person validated.
    static reports::TypeNomFichierTableau Charge(session::IBaseComptable& aBase, QWidget* parent);
    static reports::TypeNomFichierTableau
    Sauve(session::IBaseComptable& aBase, const reports::TypeNomFichierTableau& aNomFichier, QWidget* parent);

    // The rules behind the controls.
    void Demarre(const reports::TypeNomFichierTableau& depart);
    // The storage choice: 0 common, 1 personal, 2 disk.
    void ChoixStockage(int item);
    void ChoixFichier(int index);
    // "Valider": false when the name typed is refused (the dialog stays).
    bool Valider();
    const reports::TypeNomFichierTableau& Resultat() const { return FNomFichier; }

    QComboBox* ComboFichiers = nullptr;
    QLineEdit* EditNom = nullptr;
    QButtonGroup* Stockage = nullptr;

private:
    session::IBaseComptable& FBase;
    bool FChargement;
    reports::TypeNomFichierTableau FNomFichier;
    bool annule_ = false;
};

} // namespace ardela::ui
