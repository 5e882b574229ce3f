#pragma once

// The bank details of a bank or cash account, printed on the cheque remittance slips.

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TDialog_InfoCompte : public QDialog {
public:
    // Shows the details of the account and stores them when the box is closed with "VALIDER".
    static bool Execute(QWidget* owner, session::IBaseComptable& Base, const std::string& Compte);

    TDialog_InfoCompte(QWidget* owner, const std::string& Compte);

    bool Sauve = false;
    QLineEdit* CodeBanque = nullptr;
    QLineEdit* CodeAgence = nullptr;
    QLineEdit* NumCompte = nullptr;
    QLineEdit* ClefRib = nullptr;
    QLineEdit* CentreBanque = nullptr;
    QLineEdit* Iban = nullptr;
    QLineEdit* Bic = nullptr;
    QLineEdit* InfoBanque1 = nullptr;
    QLineEdit* InfoBanque2 = nullptr;
    QLineEdit* InfoBanque3 = nullptr;
    QLineEdit* InfoBanque4 = nullptr;
    QPushButton* BPValider = nullptr;
    QPushButton* BPAnnuler = nullptr;
};

} // namespace ardela::ui
