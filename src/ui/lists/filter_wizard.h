#pragma once
// The pre-filter of a report's dataset: the rows in the standard list of the dataset's family,
// whose filter, sort and saved configuration give the report its where and order clauses.
#include "data/datasets/qd_dataset.h"
#include "ui/lists/cadre_grille_ardela.h"

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;

namespace ardela::data {
class TQDMemoryTable;
}
namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

// The grid kind of a dataset family, case ignored; gcNone for a family of no kind.
TGrilleConfiguration ConfigurationDeFamille(const std::string& FamilleFiltre);

class TFilterWizard : public QDialog {
    Q_OBJECT

public:
    explicit TFilterWizard(QWidget* AOwner = nullptr);

    // Shows the rows (nothing is shown when a report is previewed quickly) and answers the
    // dialog's result: QDialog::Rejected means the report is not run. Only an accepted (or
    // quick) run hands back the clauses and the configuration in use; an error on the way is
    // shown to the user and leaves them as they were.
    static int FilterWizard(session::IBaseComptable* ABase, data::TQDMemoryTable* DataSet,
                            bool FastReportEnCours, const std::string& FamilleFiltre,
                            data::TFilterSQLType FilterType, std::string& WhereClause,
                            std::string& OrderClause, std::string& FilterName);

    void SetBase(session::IBaseComptable* value) { fBase = value; }
    void SetDataSet(data::TQDMemoryTable* value) { fDataSet = value; }
    const std::string& FamilleFiltre() const { return fFamilleFiltre; }
    void SetFamilleFiltre(const std::string& value) { fFamilleFiltre = value; }
    data::TFilterSQLType FilterType() const { return fFilterType; }
    void SetFilterType(data::TFilterSQLType value) { fFilterType = value; }
    const std::string& WhereClause() const { return fWhereClause; }
    const std::string& OrderClause() const { return fOrderClause; }
    const std::string& FilterName() const { return fFilterName; }
    void SetFilterName(const std::string& value) { fFilterName = value; }

    // Builds the list of the family on the dataset and applies the configuration named
    // `FilterName`, when there is one.
    void ConnectGrille();
    // The clauses and the configuration of the list as it is now.
    void InitFiltrage(std::string& WhereClause, std::string& OrderClause, std::string& FilterName) const;

    // The exports of the rows shown, each under the export right.
    void ExportPDF();
    void ExportHTML();
    void ExportTexte();
    void ExportTableur();

    TCadreGrille_ArDeLaFC* CadreGrille() const { return FCadreGrille; }

    QWidget* PanelGrille = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BoutonExportTableur = nullptr;
    QPushButton* BoutonExportPDF = nullptr;
    QPushButton* BoutonExportTexte = nullptr;
    QPushButton* BoutonExportHTML = nullptr;
    QPushButton* BoutonValider = nullptr;
    QPushButton* BoutonAnnuler = nullptr;

private:
    bool DroitExport(const char* origine) const;
    void ExporteVers(const char* origine, const std::string& filtre,
                     const std::function<std::string(const std::string& fichier)>& extension);

    data::TQDMemoryTable* fDataSet = nullptr;
    std::string fOrderClause;
    std::string fFamilleFiltre;
    data::TFilterSQLType fFilterType = data::TFilterSQLType::ftkbmMemTable;
    std::string fWhereClause;
    std::string fFilterName;
    session::IBaseComptable* fBase = nullptr;
    TCadreGrille_ArDeLaFC* FCadreGrille = nullptr;
};

} // namespace ardela::ui
