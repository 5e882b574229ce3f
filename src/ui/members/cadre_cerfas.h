#pragma once

#include "members/dons/selection_cerfas.h"
#include "ui/shell/frame_cadre_detail.h"

#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace ardela::ui {

class FabriqueCadres;

// Screen 25 of the main window: the receipts of the working fiscal year with their donation
// lines, a set of them picked in one of three ways, its counts, and the fixing of its unfixed
// receipts and the correction of the receipts' e-mail addresses.
class TCadreCerfas : public TFrameCadreDetail {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 25;

    explicit TCadreCerfas(QWidget* owner);
    ~TCadreCerfas() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;

    // The selection again from the mode, the rows picked and the current row.
    void ModeSelectionChange();
    void FixeCerfas();
    void CorrigeEmails();

    const std::vector<data::TID>& Selection() const { return selection_; }

    QRadioButton* ModeSelection0 = nullptr;
    QRadioButton* ModeSelection1 = nullptr;
    QRadioButton* ModeSelection2 = nullptr;
    QTableWidget* ViewCerfa = nullptr;
    QTableWidget* ViewCerfaDetail = nullptr;
    std::vector<QLabel*> Comptes;
    QPushButton* btnFixeCerfa = nullptr;
    QPushButton* btn2 = nullptr;

private:
    void Charge();
    void ChargeLignes();
    members::TModeSelection Mode() const;
    data::TID Courant() const;
    void Action(const char* nom, const std::function<void()>& travail);

    std::vector<members::TRecuListe> liste_;
    std::vector<data::TID> selection_;
    members::TComptesSelection comptes_;
};

void RegisterCadreCerfas(FabriqueCadres& fabrique);

} // namespace ardela::ui
