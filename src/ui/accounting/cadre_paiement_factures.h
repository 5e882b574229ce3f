#pragma once

#include "foundation/core/date_time.h"
#include "foundation/core/value.h"
#include "ui/shell/frame_cadre_detail.h"

#include <memory>
#include <string>

class QDateEdit;
class QLabel;
class QPushButton;

namespace ardela::data {
class TQDTable;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

// The customer invoices of the base that have no payment date, whatever their fiscal year,
// and the recording of their payment: the entry that credits the client and debits a bank
// the person picks, or only the payment date. A paid invoice leaves the list.
class TCadrePaiementFactures : public TFrameCadreDetail {
    Q_OBJECT
public:
    static constexpr const char* kDejaPayee = "Cette facture a déjà été marquée comme payée.";
    static constexpr const char* kQuestionMarquePayee =
        "Marquer cette facture comme payée sans enregistrer l'écriture de son paiement ?";

    explicit TCadrePaiementFactures(QWidget* owner = nullptr);
    ~TCadrePaiementFactures() override;

    void Connect(session::IBaseComptable& Base);
    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee = false) override;

    // The labels of the current invoice; emptied when no invoice is left.
    void RafraichitInformations();
    // "Enregistrer le paiement de cette facture": true once the entry is written and the
    // invoice paid; false, nothing written, when the bank choice was cancelled or no invoice is
    // listed. An entry that fails to generate raises and leaves the invoice unpaid.
    bool EnregistrePaiement();
    // "Juste marqué comme payée": the payment date alone; false when no invoice is listed.
    bool MarquePayee();

    // The day of the date editor.
    foundation::TDateTime DateOperation() const;
    void SetDateOperation(foundation::TDateTime Date);

    data::TQDTable* Table() const { return FTable.get(); }
    TCadreGrille_ArDeLaFC* CadreGrille() const { return FCadreGrille.get(); }

    QWidget* Panel10 = nullptr;
    QWidget* Panel11 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QDateEdit* JvDateEdit1 = nullptr;
    QPushButton* BtEnregistrePaiement = nullptr;
    QPushButton* BtMarquePayee = nullptr;

private:
    // Writes the payment date of the current invoice (Null gives it back) with its trail row;
    // a refused post cancels the edit.
    void EcritDatePaiement(const foundation::Value& Date, const std::string& Description);
    // The invoice has a payment date in the base: said, and the list read again.
    bool DejaPayee();
    void RelitListe();

    session::IBaseComptable* fBase = nullptr;
    std::shared_ptr<data::TQDTable> FTable;
    std::unique_ptr<TCadreGrille_ArDeLaFC> FCadreGrille;
};

} // namespace ardela::ui
