#pragma once

// The window in which the maker's support staff bill their client structures for the
// interventions recorded on the intervention server: the structures waiting, their contacts
// and tariffs, the billing of a structure under a new invoice number with its invoice as a PDF
// file, the preview of an invoice, the interventions marked as invoiced without invoice, and
// the invoices issued. There is no report designer: the invoice templates are text files
// (docs/report-templates.md) shipped in data/report/.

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

namespace ardela::foundation {
class TDiskFileProvider;
}

namespace ardela::session {
class TFastReport;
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
    // "Visualiser une facture": asks the invoice number and previews that invoice.
    void btn1Click();
    void pgCtrlMainChange();

    enum class TModeFacture { Apercu, PDF };
    // Invoice N built from the intervention server's rows, on the template of the structure's
    // kind of tariff: previewed, or written as a PDF file in the structure's client folder.
    void ProduitFacture(std::int32_t N, TModeFacture Mode);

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

    // The two invoice templates, in the folder of the shipped reports.
    static constexpr const char* kEtatForfait = "reportFactureForfait.fr3";
    static constexpr const char* kEtatHorsForfait = "reportFactureHorsForfait.fr3";

private:
    // The structure chosen in the list, read again from the server; none when not found.
    std::optional<data::TSQLStructure> StructureChoisie();
    void AfficheStructure(const data::TSQLStructure& structure);

    // Invoice N's report loaded and filled; none (and said so) when no structure has that invoice.
    std::optional<data::TSQLStructure> PrepareFacture(std::int32_t N);
    // The amounts billed under N, summed from its billing rows, as the report's variables
    // TotalPrestation, TotalDeplacement, TotalFrais and TotalFacture.
    void MetMontantsFactures(std::int32_t N);
    // In the client folder, or the one chosen; opened once written.
    void EnregistreFacturePdf(std::int32_t N, const data::TSQLStructure& structure);
    // The rows of the invoice's report under its dataset name.
    void RemplitDataset(std::unique_ptr<data::TQDMemoryTable>& Membre, const std::string& Nom,
                        std::unique_ptr<data::TQDMemoryTable> Table);

    std::unique_ptr<accounting::TClientDoduzE3> fClientDB;
    std::string fCheminClientExport;
    // The invoice's report and what it shows; the report does not own the tables.
    std::unique_ptr<data::TQDMemoryTable> fMemStruct;
    std::unique_ptr<data::TQDMemoryTable> fMemIntervention;
    std::unique_ptr<data::TQDMemoryTable> fMemIntervenant;
    std::unique_ptr<data::TQDMemoryTable> fMemTache;
    std::unique_ptr<data::TQDMemoryTable> fMemMachine;
    std::unique_ptr<data::TQDMemoryTable> fMemFacturation;
    std::unique_ptr<foundation::TDiskFileProvider> fEtats;
    std::unique_ptr<session::TFastReport> fReport;
    std::unique_ptr<data::TQDMemoryTable> fDatasetInterventions;
    // The issued invoices of the second tab.
    std::unique_ptr<data::TQDMemoryTable> fQueryFacturationIntervention;
    TGridDataSetModel* modeleInterventions_ = nullptr;
    TGridDataSetModel* modeleFactures_ = nullptr;
};

} // namespace ardela::ui
