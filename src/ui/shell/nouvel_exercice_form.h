#pragma once

// The modal window in which a user with the chart-management right creates the next fiscal year
// of the open base, and prepares it: generations, opening balance and the users' chart copies.

#include "data/model/records_accounting.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ardela::foundation {
class TProgress;
}
namespace ardela::session {
class IBaseComptable;
}
namespace ardela::accounting {
class TGestionExercice;
}

namespace ardela::ui {

// What the preparation of a new year asks of the accounting engine.
struct PreparationExercice {
    // The whole-year ledger generation of that fiscal year.
    std::function<void(session::IBaseComptable&, data::TID exercice)> Generation;
    // Writes the opening balance of the new year; false when there was nothing to carry. A
    // balance the base refuses raises.
    std::function<bool(session::IBaseComptable&, data::TID exercice, foundation::TProgress&)>
        BalanceOuverture;
    // Rebuilds every user's copies of the year's official chart.
    std::function<void(session::IBaseComptable&, data::TID exercice)> CopiesPlan;

    bool Complete() const { return Generation && BalanceOuverture && CopiesPlan; }
};

// The preparation over the accounting engine and the server: `IBaseComptable::LanceGeneration` of the
// whole year in every sector, `TGestionANouveaux` in the general sector, and the official chart
// copies of every user. A generation that ends in error raises.
PreparationExercice PreparationExerciceArdela();

class TNouvelExerciceForm : public QDialog {
public:
    TNouvelExerciceForm(session::IBaseComptable& base, QWidget* parent);
    ~TNouvelExerciceForm() override;

    // True when a new fiscal year was added and prepared. Raises when its opening balance was
    // refused: the year stays, and the caller must not report success.
    static bool Execute(session::IBaseComptable& aBase, const PreparationExercice& preparation,
                        QWidget* parent);

    // The year to create; none while the creation is refused.
    const data::TSQLExercices* ExerciceN1() const { return FExerciceN1.get(); }
    bool Creation(const PreparationExercice& preparation);

    QListWidget* ListeExercices = nullptr;
    QLabel* lNbMoisOuverts = nullptr;
    QLineEdit* edtInituleEx = nullptr;
    QDateEdit* deDateDebut = nullptr;
    QDateEdit* deDateFin = nullptr;
    QLabel* lCreerNonAutorise = nullptr;
    QCheckBox* chkBypass = nullptr;
    QPushButton* btnOK = nullptr;

private:
    void FormShow();

    session::IBaseComptable& FBase;
    std::unique_ptr<accounting::TGestionExercice> FGestEx;
    std::unique_ptr<data::TSQLExercices> FExerciceN1;
    std::vector<QWidget*> champsNouvelExercice_;
};

} // namespace ardela::ui
