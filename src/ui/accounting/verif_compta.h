#pragma once

// The tab "Synthèse" of the generated-entries screen: the journals' totals, the trial balance,
// the operating result, the balance-sheet totals, the closed months and the light of the
// generation messages, read from what the server's generation wrote into the user's charts.

#include "accounting/generation/niveau_messages.h"
#include "foundation/core/ardela_consts.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"
#include "foundation/core/value.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// The two sides of a summary whose difference goes to the smaller side: the result row and the
// general totals. `Benefice` when the first side is greater.
struct TResume {
    foundation::Money Gauche; // products, assets
    foundation::Money Droite; // charges, liabilities
    foundation::Money ResultatGauche;
    foundation::Money ResultatDroite;
    foundation::Money TotalGauche;
    foundation::Money TotalDroite;
    bool Benefice = false;
};
TResume Resume(foundation::Money Gauche, foundation::Money Droite);

// The closed periods: "Exercice N-1" then one month per month of the year, checked when it starts
// before the end of the closed period.
struct TPeriodeCloturee {
    std::string Nom;
    bool Cloturee = false;
};
std::vector<TPeriodeCloturee> PeriodesCloturees(foundation::TDateTime Debut, foundation::TDateTime Fin,
                                                bool ExerciceNMoins1Cloture,
                                                foundation::TDateTime FinPeriodeCloture);

// An amount as the frame shows it: empty for zero, else "# ### ### ##0.00 €".
std::string MontantSynthese(foundation::Money Montant);

class TVerifCompta : public QWidget {
    Q_OBJECT
public:
    explicit TVerifCompta(QWidget* parent);

    void initialise(session::IBaseComptable& Base, foundation::TNiveauErreur Niveau);

    // The label of a component by its name (the journals', the balance's and the summaries').
    QLabel* Composant(const std::string& Nom) const;

    QPushButton* EditRapport = nullptr;
    QPushButton* FeuRouge = nullptr;
    QPushButton* FeuOrange = nullptr;
    QPushButton* FeuVert = nullptr;
    QLabel* Label17 = nullptr;
    QListWidget* Periode = nullptr;

private:
    void RemplitPeriodes();

    session::IBaseComptable* FBase = nullptr;
    std::map<std::string, QLabel*> composants_;
    std::vector<TPeriodeCloturee> periodes_;
};

} // namespace ardela::ui
