#pragma once

// The window in which the maker's support staff bill their client structures for the
// interventions recorded on the intervention server: the structures waiting, their contacts
// and tariffs, the billing of a structure under a new invoice number, the interventions marked
// as invoiced without invoice, and the invoices issued.

#include "accounting/interventions/client_doduze3.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::ui {

class TGridDataSetModel;

class TFacturaTool : public QDialog {
    Q_OBJECT
public:
    TFacturaTool(std::unique_ptr<accounting::TClientDoduzE3> ClientDB, std::string CheminClientExport,
                 QWidget* parent = nullptr);
    ~TFacturaTool() override;

    // Reaches the intervention server (its errors end the operation before the window shows),
    // then shows the window.
    static void Execute(const accounting::TReglagesServeurInterventions& Reglages,
                        const std::string& UserName, const std::string& PasswordHash,
                        const std::string& CheminClientExport, QWidget* parent = nullptr);

    void tsFacturationShow();
    void lstStructuresClick();
    void btnEditInfosStructureClick();
    void btnFactGoClick();
    void btnFactDummyClick();
    void pgCtrlMainChange();

    QTabWidget* pgCtrlMain = nullptr;
    QListWidget* lstStructures = nullptr;
    QTableView* grdInterventions = nullptr;
    QLineEdit* edtNTiers = nullptr;
    QLineEdit* edtCheminClient = nullptr;
    QLabel* lblTotalHeures = nullptr;
    QLabel* lblHorsForfait = nullptr;
    QLineEdit* edtCourrielInfogerance = nullptr;
    QLineEdit* edtCourrielCorrespondant = nullptr;
    QLineEdit* edtCourrielStructure = nullptr;
    QLineEdit* edtCourrielFacturation = nullptr;
    QLineEdit* edtTarifDeplacement = nullptr;
    QLineEdit* edtTarifForfaitaire = nullptr;
    QLineEdit* edtTarifHoraireHF = nullptr;
    QLineEdit* edtTarifHoraire = nullptr;
    QTableView* grdFactures = nullptr;

private:
    // The structure chosen in the list, read again from the server; none when not found.
    std::optional<data::TSQLStructure> StructureChoisie();
    void AfficheStructure(const data::TSQLStructure& structure);

    std::unique_ptr<accounting::TClientDoduzE3> fClientDB;
    std::string fCheminClientExport;
    std::unique_ptr<data::TQDMemoryTable> fDatasetInterventions;
    std::unique_ptr<data::TQDMemoryTable> fMemFacturation;
    TGridDataSetModel* modeleInterventions_ = nullptr;
    TGridDataSetModel* modeleFactures_ = nullptr;
};

} // namespace ardela::ui
