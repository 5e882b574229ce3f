#pragma once

#include "members/groupes/dm_groupe.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace ardela::ui {

class DBCheckBox;
class DBDateEdit;
class TGridDataSetModel;
class TVortanGroupBox;

// "Période de validité": a start date and, from a count of days, weeks, months or years, the
// end date it gives, both written into the inscription.
class TFrameDuree : public QWidget {
    Q_OBJECT
public:
    explicit TFrameDuree(QWidget* parent);
    ~TFrameDuree() override;
    TFrameDuree(const TFrameDuree&) = delete;
    TFrameDuree& operator=(const TFrameDuree&) = delete;

    void Connect(data::TQDCustomDataSet* DataSource);
    // The kind and count shown again from the two dates.
    void DateVersPeriode();
    // The end written from the start, the kind and the count.
    void SEPeriodeChange();

    TVortanGroupBox* SGBDureeDate = nullptr;
    DBDateEdit* DateDebut = nullptr;
    QLabel* DateFin = nullptr;
    QComboBox* CBPeriode = nullptr;
    QSpinBox* SEPeriode = nullptr;
    int FUpdating = 0;

private:
    class Suivi;
    data::TQDCustomDataSet* dataSet_ = nullptr;
    std::unique_ptr<Suivi> suivi_;
};

enum class TIGModeExecution { igNouveau, igEdition };

// Inscribes the person in a group (igNouveau), or edits an inscription; the dialog stays open
// when the save is refused.
class TBDInscriptionGroupe : public QDialog {
    Q_OBJECT
public:
    TBDInscriptionGroupe(members::TDMGroupe& Module, data::TID Adherent, TIGModeExecution Mode,
                         bool CanModify, QWidget* parent);
    ~TBDInscriptionGroupe() override;
    TBDInscriptionGroupe(const TBDInscriptionGroupe&) = delete;
    TBDInscriptionGroupe& operator=(const TBDInscriptionGroupe&) = delete;

    QTableView* SDBGroupe = nullptr;
    DBCheckBox* DBCBActive = nullptr;
    TFrameDuree* FFrameDuree = nullptr;
    QPushButton* BPValider = nullptr;
    QPushButton* BPAnnuler = nullptr;

    // The current group's dates and number into the inscription.
    void GroupeChange();
    // False when the save was refused, the failure shown.
    bool BPValiderClick();
    void reject() override;

private:
    void DureeCheck();
    void ActiveFrame();

    members::TDMGroupe& module_;
    TIGModeExecution mode_;
    bool FCanModify;
    TGridDataSetModel* modele_ = nullptr;
    int FUpdating = 0;
    bool fini_ = false;
};

} // namespace ardela::ui
