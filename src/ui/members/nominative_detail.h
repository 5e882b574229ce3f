#pragma once

#include "session/reference/reference_tables.h"
#include "ui/members/personne_detail.h"

#include <QDialog>

#include <memory>

class QDateEdit;
class QLineEdit;

namespace ardela::data {
class TQDMemoryTable;
class TQDVue;
} // namespace ardela::data

namespace ardela::ui {

class DBComboValeur;
class FabriqueCadres;
class TDBCurrencyCalcEdit;

// The donation of a person on an open remittance list: the list, the day, the receipt account,
// the amount and the bank information, typed into the one row of `Informations`.
class TDialogue_AddEcritureMultiligne : public QDialog {
    Q_OBJECT
public:
    // Formes and Natures: the two constant series of the donation's form and nature.
    TDialogue_AddEcritureMultiligne(data::TQDCustomDataSet& Bordereaux, data::TQDCustomDataSet& ComptesCerfa,
                                    const session::TListeObjets& Formes, const session::TListeObjets& Natures,
                                    data::TQDMemoryTable& Informations, QWidget* parent);

    DBComboValeur* Bordereau = nullptr;
    DBDateEdit* DateOperation = nullptr;
    DBComboValeur* CodeArticle = nullptr;
    TDBCurrencyCalcEdit* Montant = nullptr;
    DBLineEdit* InfoCompte = nullptr;
    DBComboValeur* FormeDon = nullptr;
    DBComboValeur* NatureDon = nullptr;

    void accept() override;

private:
    data::TQDMemoryTable& informations_;
};

// Screen 12 of the main window: the person screen seen from the donations side, opened on the
// donation history, with the payment of a donation on an open remittance list.
class TNominativeDetail : public TPersonneDetail {
    Q_OBJECT
public:
    explicit TNominativeDetail(QWidget* owner);
    ~TNominativeDetail() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;

    // The donation line and the person's bank information saved together, or neither.
    void Paiement();
    // Shows the dialog; tests answer in its place.
    std::function<bool(TDialogue_AddEcritureMultiligne&)> AfficheDialogue;

    QPushButton* JvBitBtn2 = nullptr;
    data::TQDMemoryTable& Informations() const { return *Informations_; }
    data::TQDCustomDataSet& ListeBordereau() const;

private:
    std::unique_ptr<data::TQDVue> FListeBordereau;
    std::unique_ptr<data::TQDVue> FListeCompteArticleCerfa;
    std::unique_ptr<data::TQDMemoryTable> Informations_;
};

// Screen 12 under its number.
void RegisterNominativeDetail(FabriqueCadres& fabrique);

} // namespace ardela::ui
