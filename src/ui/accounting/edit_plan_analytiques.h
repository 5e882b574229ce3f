#pragma once

// One of the three analytic charts of the year: accounts added, renamed, renumbered and deleted,
// and the users' copies brought up to date when the screen is left.

#include "foundation/core/ardela_consts.h"
#include "ui/shell/frame_cadre_detail.h"

#include <memory>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace ardela::accounting {
class TGestionPlanAnalytique;
}

namespace ardela::data {
class TQDTable;
}

namespace ardela::ui {

class FabriqueCadres;

class TCadreEditPlanAnalytiques : public TFrameCadreDetail {
public:
    explicit TCadreEditPlanAnalytiques(foundation::TPlanAnalytiques NuneroPlanAnalytique,
                                       QWidget* owner = nullptr);
    ~TCadreEditPlanAnalytiques() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;

    foundation::TPlanAnalytiques NuneroPlanAnalytique() const { return fNuneroPlanAnalytique; }
    bool Selectionne(const std::string& Numero);
    std::vector<std::string> NumerosAffiches() const;
    bool EnEdition() const;
    void Nouveau();
    void Valider();
    // "Annuler" while editing, "Effacer" otherwise.
    void Effacer();
    // The chart's rows written to a CSV file ("Export de table").
    void Exporter();

    QTableWidget* Grille = nullptr;
    QGroupBox* RacineCompte = nullptr;
    QLineEdit* DBEdit3 = nullptr; // number
    QLineEdit* DBEdit1 = nullptr; // label
    QLabel* TTypeActivite = nullptr;
    QListWidget* JvDBLookupList1 = nullptr; // lucrative activity type
    QPushButton* BNouveau = nullptr;
    QPushButton* BValider = nullptr;
    QPushButton* BEffacer = nullptr;
    QPushButton* BExporter = nullptr;

private:
    void Remplit();
    void AfficheLigne();
    void Modifie();
    void MetAJourActions();
    std::string TypeChoisi() const;

    foundation::TPlanAnalytiques fNuneroPlanAnalytique;
    bool FPlanLucratif = false;
    bool FAutoriseValidation = false;
    bool FAffiche = false;
    std::unique_ptr<accounting::TGestionPlanAnalytique> FGestion;
    data::TQDTable* TablePlan = nullptr;
};

void RegisterEditPlanAnalytiques(FabriqueCadres& fabrique);

} // namespace ardela::ui
