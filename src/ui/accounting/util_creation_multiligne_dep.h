#pragma once

// "Dépenses avec tiers": a supplier invoice spread over expense accounts and analytic codes,
// with its VAT and its payment, posted as one entry or, paid on another day, as two; the spread
// of each supplier is kept for its next invoice.

#include "accounting/saisie/depense_tiers.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace ardela::foundation {
class TBloqueFile;
}

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TMenuAide;

// The editable lines of a spread: an account, an amount and three analytic codes per row.
class TFrame_SaisieLigneCompta : public QWidget {
    Q_OBJECT
public:
    explicit TFrame_SaisieLigneCompta(QWidget* parent = nullptr);

    // The accounts of the year beginning with Classe, and the three analytic charts of the year.
    void Connect(session::IBaseComptable& Base, const std::string& Classe);
    void Charge(const foundation::TBloqueFile& Fichier, const std::string& Section);
    void Enregistre(foundation::TBloqueFile& Fichier, const std::string& Section) const;
    std::vector<accounting::TCellulesPoste> Postes() const;
    // The amounts as read back.
    void SetMontants(const std::vector<accounting::TCellulesPoste>& Postes);
    void AjouteLigne();
    void EnleveLigne();

    QTableWidget* Poste = nullptr;
    QPushButton* SBColler = nullptr;
    QPushButton* SBEnlever = nullptr;

signals:
    void Change();

private:
    void Ligne(int row, const accounting::TCellulesPoste& poste);
    QComboBox* Liste(int row, int column) const;

    std::vector<std::string> comptes_;
    std::vector<std::string> analytiques_[3];
};

class TUtilCreationMultiligne_Dep : public QDialog {
    Q_OBJECT
public:
    TUtilCreationMultiligne_Dep(session::IBaseComptable& Base, QWidget* parent = nullptr);
    ~TUtilCreationMultiligne_Dep() override;

    static void Execute(session::IBaseComptable& Base, QWidget* parent);

    // A change of the form: reads it into the operation, marks what is missing and shows the lines.
    void Calcule();
    // "Créer les lignes comptables": the numbers of the entries posted.
    std::vector<std::int64_t> GenereMultiLigne();
    void EnregistreEtat();
    const accounting::TOperationDepense& Operation() const { return operation_; }

    QComboBox* CompteTiers = nullptr;
    QLineEdit* Libelle = nullptr;
    QCheckBox* AutoLibelle = nullptr;
    QLineEdit* NumeroPiece = nullptr;
    QDateEdit* DateOperation = nullptr;
    TFrame_SaisieLigneCompta* Frame_SaisieLigneCompta1 = nullptr;
    QCheckBox* ExisteTVA = nullptr;
    QComboBox* CompteTVA = nullptr;
    QDoubleSpinBox* TauxTVA = nullptr;
    QLineEdit* MontantTVA = nullptr;
    QCheckBox* TVAManuel = nullptr;
    QCheckBox* EstPaye = nullptr;
    QComboBox* CompteBanque = nullptr;
    QDateEdit* DatePaiement = nullptr;
    QPlainTextEdit* MemoDebit = nullptr;
    QPlainTextEdit* MemoCredit = nullptr;
    QLabel* TotalHT = nullptr;
    QLabel* TotalTTC = nullptr;
    QLabel* Erreurs = nullptr;
    QPushButton* BGenerer = nullptr;
    QPushButton* BEnregistrePiece = nullptr;
    QPushButton* BPQuitter = nullptr;

private:
    void Affiche();
    void RestaureEtat();
    void ChangeTiers();
    void Active();
    accounting::TSaisieDepenseTiers Saisie() const;

    session::IBaseComptable& FBase;
    foundation::TBloqueFile& fichier_;
    std::unique_ptr<TMenuAide> aide_;
    accounting::TOperationDepense operation_;
    std::string tiersCharge_;
    bool poste_ = false; // the operation shown was posted
};

class FabriqueCadres;
void RegisterUtilCreationMultiligneDep(FabriqueCadres& fabrique);

} // namespace ardela::ui
