#pragma once

#include "session/contexts/choix_contexte.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace ardela::ui {

using data::TID;

// The context dialog ("Choix du contexte de la base"): the fiscal year and the sector where the
// user works in the open base. Its lists come from the open base's client and its user context;
// a client of nullptr stands for a connection that is not available.
class TDialogChoixContextForm : public QDialog {
    Q_OBJECT
public:
    TDialogChoixContextForm(data::TSQLRest* aClient, session::TContexteUtilisateur& aContexte,
                            QWidget* parent = nullptr);

    // On "Charger": the chosen IDs and the auto-load state go to the caller and the user context,
    // and the answer is true. Closed otherwise (Escape), nothing is written and the answer is
    // false.
    static bool Execute(data::TSQLRest* aClient, session::TContexteUtilisateur& aContexte, TID& aExerciceID,
                        TID& aSecteurID, QWidget* parent = nullptr);

    // Both lists have a selected item.
    bool IsValide() const;
    // The ID of the selected item, 0 when none.
    TID ExerciceID() const;
    TID SecteurID() const;

    QLabel* lblTitle = nullptr;
    QLabel* lblExercice = nullptr;
    QLabel* lblSecteur = nullptr;
    QComboBox* listSecteur = nullptr;
    QComboBox* listExercice = nullptr;
    QPushButton* btnLoadContext = nullptr;
    QCheckBox* cbAutoLoad = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    data::TSQLRest* FClient;
    session::TContexteUtilisateur& FContexte;
    bool shown_ = false;
};

// The sector dialog ("Secteur d'attribution"): the sector to which a new record is attributed,
// among the allowed sectors but sector 1.
class TDialogChoixSecteurForm : public QDialog {
    Q_OBJECT
public:
    TDialogChoixSecteurForm(data::TSQLRest* aClient, session::TContexteUtilisateur& aContexte,
                            QWidget* parent = nullptr);

    // The chosen sector, or -1 when the dialog is closed otherwise or has no sector to offer.
    static TID DemandeUnSecteur(data::TSQLRest* aClient, session::TContexteUtilisateur& aContexte,
                                const std::string& aDescription, QWidget* parent = nullptr);
    // The sector of a new accounting record: the configured default sector, else the current
    // sector above 1, else 1 on a base of one sector, else the user's choice.
    static TID ExecuteModeSaisie(data::TSQLRest* aClient, session::TContexteUtilisateur& aContexte,
                                 TID aSecteurDefautComptaSectorise, int aSecteurNombre,
                                 const std::string& aDescription, QWidget* parent = nullptr);

    void SetDescription(const std::string& value);
    // The ID of the selected item, 0 when none.
    TID SecteurSelected() const;

    QLabel* lblDescription = nullptr;
    QComboBox* cbSecteur = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    data::TSQLRest* fClient;
    session::TContexteUtilisateur& fContexte;
    bool shown_ = false;
};

} // namespace ardela::ui
