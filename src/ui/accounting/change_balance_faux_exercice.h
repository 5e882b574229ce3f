#pragma once

// The form in which the history balances of a chart are entered or corrected account by
// account: those of the year before the base's first exercise from the main window, those of an
// exercise itself for support staff.

#include "accounting/balances/balance_historique.h"

#include <QDialog>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class FabriqueCadres;
class TMenuAide;

class TChangeBalanceFauxExercice : public QDialog {
public:
    // Exercice 0: the year before the first exercise against the chart of the first one; else the
    // history rows of that exercise against its own chart.
    TChangeBalanceFauxExercice(session::IBaseComptable& base, data::TID exercice, QWidget* parent);
    ~TChangeBalanceFauxExercice() override;

    static void LanceEdition(session::IBaseComptable& base, data::TID exercice, QWidget* parent);

    const accounting::TBalanceHistorique* Balance() const { return balance_.get(); }
    // "Quitter", Escape or the window's close: unsaved changes are dropped only when the person
    // agrees.
    void reject() override;

    QComboBox* cbbPlan = nullptr;
    QComboBox* cbbRecherche = nullptr;
    QPushButton* btnRecherche = nullptr;
    QTreeWidget* Tree = nullptr;
    QLabel* lblLibelle = nullptr;
    QLineEdit* edtTotalDebit = nullptr;
    QLineEdit* edtTotalCredit = nullptr;
    QLineEdit* edtSoldeDebit = nullptr;
    QLineEdit* edtSoldeCredit = nullptr;
    QLineEdit* edtSoldeSourant = nullptr;
    QPushButton* btnCalcul = nullptr;
    QPushButton* btnQuitter = nullptr;
    QPushButton* btnEnregistrer = nullptr;
    QPushButton* btnAideEnLigne = nullptr;
    const TMenuAide& Aide() const { return *faide; }

private:
    void cbbPlanChange();
    void Recherche();
    void AfficheSelection();
    void Calcul();
    void Enregistre();
    void Redessine();
    int Selection() const;

    session::IBaseComptable& fBase;
    data::TID fExerciceReference = 0;
    data::TID fExerciceEtudie = 0;
    std::unique_ptr<accounting::TBalanceHistorique> balance_;
    std::vector<QTreeWidgetItem*> FListeAdresseNoeud;
    QLabel* lblTotalDebit = nullptr;
    QLabel* lblTotalCredit = nullptr;
    std::unique_ptr<TMenuAide> faide;
};

// "Edition de la balance initial" in the main window's utilities.
void RegisterChangeBalanceFauxExercice(FabriqueCadres& fabrique);

} // namespace ardela::ui
