#pragma once

// The support window over the mapping of the user's official chart to the boxes of the balance
// sheet and the income statement: the amounts of one box, the walk over every box with its
// double assignments, and the account list with the boxes each account feeds.
#include "foundation/errors/error.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ardela::data {
class TQDMemoryTable;
}
namespace ardela::session {
class IBaseComptable;
}
namespace ardela::accounting {
class TAnalyseBilanEtCR;
enum class QuoiCalculer;
} // namespace ardela::accounting

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

class EAnalyseBilanEtCR : public foundation::Error {
public:
    using foundation::Error::Error;
};

class TAnalyseBilanEtCR : public QWidget {
    Q_OBJECT

public:
    TAnalyseBilanEtCR(session::IBaseComptable& Base, QWidget* parent = nullptr);
    ~TAnalyseBilanEtCR() override;

    // Creates the window on the open base and shows it without blocking; it frees itself when
    // closed.
    static TAnalyseBilanEtCR* Execute(session::IBaseComptable& Base, QWidget* parent = nullptr);

    // One box: the one chosen in the list; raises when none is.
    void Button1Click();
    // Every box of the list in order.
    void Button2Click();
    // The account list to a file chosen in the save dialog.
    void Button3Click();

    accounting::QuoiCalculer Quoi() const;
    // The grid of the last calculation; nullptr before the first.
    TCadreGrille_ArDeLaFC* CadreGrille() const { return fCadreGrilleArDeLaBase.get(); }

    QComboBox* ListeCase = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* EdSoldeCreditPlus = nullptr;
    QLineEdit* EdSoldeCreditMoins = nullptr;
    QLineEdit* EdSoldeDebitPlus = nullptr;
    QLineEdit* EdSoldeDebitMoins = nullptr;
    QLineEdit* EdSolde = nullptr;
    QPushButton* Button2 = nullptr;
    QRadioButton* RbBilan = nullptr;
    QRadioButton* RbCompteDeResultat = nullptr;
    QRadioButton* RbLesDeux = nullptr;
    QPushButton* Button3 = nullptr;

private:
    void AfficheGrille();

    session::IBaseComptable& fBase;
    std::unique_ptr<accounting::TAnalyseBilanEtCR> fAnalyse;
    std::unique_ptr<data::TQDMemoryTable> fListeComptes;
    std::unique_ptr<TCadreGrille_ArDeLaFC> fCadreGrilleArDeLaBase;
    QWidget* PanelHaut = nullptr;
    QButtonGroup* GroupeQuoi = nullptr;
};

} // namespace ardela::ui
