#pragma once

#include <QFrame>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {
class TObjetMutualisation;
}

namespace ardela::ui {

class TSpinAngleEdit;

// The panel of one party of a cost-sharing group on the settings tab: it shows the party of its
// index and saves into that same party; the support (index 0) has no family, no analytic codes
// and cannot be deleted.
class TPartenaireMutualisation : public QFrame {
    Q_OBJECT

public:
    explicit TPartenaireMutualisation(QWidget* parent = nullptr);

    void SetMutualisation(accounting::TObjetMutualisation* Value);
    // Binds the panel to a party: its missing accounts are made as it is bound.
    void SetNumeroFichier(int Value);
    int NumeroFichier() const { return FNumeroFichier; }
    bool Inited() const { return FInited; }
    bool EnErreur() const { return FEnErreur; }

    // Shows the party, with the base's organisations to choose its family from.
    void Connect(session::IBaseComptable& Base);
    // Every control into the party it shows.
    void Sauve();
    // Marks each missing value; the messages, empty when the panel has none.
    std::vector<std::string> VerifierValeursPartenaire();

    std::function<void(TPartenaireMutualisation&)> OnChangeValue;
    std::function<void(int Index)> OnSupprimer;

    QLineEdit* EdAbrege = nullptr;
    TSpinAngleEdit* EdPourcentage = nullptr;
    QComboBox* CbFamille = nullptr;
    QLabel* LbFamille = nullptr;
    QLineEdit* EdBanque = nullptr;
    QLabel* LbBanque = nullptr;
    QLabel* LbCompteTiers = nullptr;
    QLabel* LbFondRoulement = nullptr;
    QLineEdit* EdAna1 = nullptr;
    QLineEdit* EdAna2 = nullptr;
    QLabel* LbAna1 = nullptr;
    QLabel* LbAna2 = nullptr;
    QPushButton* BtSupprimer = nullptr;
    QLabel* LbTitre = nullptr;
    QLabel* Indicateur = nullptr;

protected:
    // The percentage reads "0.00" while it is edited and "0.00 %" otherwise.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ValueChange();

    bool FInited = false;
    int FNumeroFichier = -1;
    bool fPivot = false;
    bool FEnErreur = false;
    accounting::TObjetMutualisation* FMutualisation = nullptr;
};

} // namespace ardela::ui
