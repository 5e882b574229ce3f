#pragma once

// The tab "Ventil./Mois" of the generated-entries screen: a chart, an account of it and a period
// chosen, the lines spread over the months in three grids (summary, credits, debits).

#include "accounting/balances/ventilation_mois.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QTabWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

class TVentilationMoisCadre : public QWidget {
    Q_OBJECT
public:
    TVentilationMoisCadre(session::IBaseComptable& Base, QWidget* parent);
    ~TVentilationMoisCadre() override;

    // At each visit of the tab: the chart list again, its first item chosen.
    void RemplitPlans();
    // The breakdown of the chosen account; nothing without one.
    void ChargeVentilMois();

    QComboBox* cbbPlanComptable = nullptr;
    QLabel* lbl2 = nullptr;
    QComboBox* cbbPlanComptableCompte = nullptr;
    QDateEdit* edtDateDebut = nullptr;
    QDateEdit* edtDateFin = nullptr;
    QTabWidget* pgcVentilMois = nullptr;
    QWidget* tsVentilMoisResume = nullptr;
    QWidget* tsVentilMoisRecette = nullptr;
    QWidget* tsVentilMoisDepense = nullptr;
    TCadreGrille_ArDeLaFC* fCadreGrille_VentilMoisRec = nullptr;
    TCadreGrille_ArDeLaFC* fCadreGrille_VentilMoisDep = nullptr;
    TCadreGrille_ArDeLaFC* fCadreGrille_VentilMoisResu = nullptr;
    const accounting::TVentilationMois& Ventilation() const { return ventilation_; }

private:
    void PlanChange();
    void Libere();

    session::IBaseComptable& FBase;
    accounting::TVentilationMois ventilation_;
};

} // namespace ardela::ui
