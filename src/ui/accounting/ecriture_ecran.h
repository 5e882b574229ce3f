#pragma once

// Screen 5: the ledger lines written by the last generation of the accounting context, browsed
// through the analytic charts: the node chosen filters the lines and its balances show below.

#include "ui/shell/frame_cadre_detail.h"

#include <memory>

class QGroupBox;
class QLabel;
class QTabWidget;
class QTreeWidget;

namespace ardela::accounting {
class TElementPlan;
}

namespace ardela::data {
class TQDCustomDataSet;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;
class TTreeAnalytique;

class TEcriture : public TFrameCadreDetail {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 5;

    explicit TEcriture(QWidget* owner = nullptr);
    ~TEcriture() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;

    QTabWidget* Plan = nullptr;
    QWidget* Plan3 = nullptr;
    QTabWidget* pgcAnalytiqueMode = nullptr;
    QTabWidget* pgcAnalytique = nullptr;
    QTreeWidget* TreePlanAnalytique = nullptr;
    QWidget* Panel1 = nullptr;
    QGroupBox* InfoCompte = nullptr;
    QLabel* Solde[6] = {};

    TCadreGrille_ArDeLaFC* FCadreGrille_Ecriture = nullptr;
    TCadreGrille_ArDeLaFC* FCadreGrille_PlanAna = nullptr;
    TTreeAnalytique* FTreeAnalytique = nullptr;

private:
    void Libere();
    void ChangeAnalytique();
    void SelectionAnalytique(const accounting::TElementPlan& Element);
    void AfficheCompte(const accounting::TElementPlan& Element);

    std::shared_ptr<data::TQDCustomDataSet> FEcriture;
    int annee_ = 0;
};

class FabriqueCadres;
void RegisterEcriture(FabriqueCadres& fabrique);

} // namespace ardela::ui
