#pragma once
// The list frame bound to an open base: field labels from the table formats, the layout in the
// user's store of the base, the bar of saved configurations, the columns hidden by the user's
// rights, and the export right with its recorded purpose.
#include "data/orm/sql_record.h"
#include "foundation/core/enum_info.h"
#include "ui/lists/grid_configurations.h"
#include "ui/widgets/cadre_grille_quantum_grid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class ICadreDetail;

// The grid kinds; what each sets up is the standard list's.
enum class TGrilleConfiguration : std::uint8_t {
    gcNone,
    gcPersonne,
    gcFamille,
    gcCompta,
    gcMultiligne,
    gcPointage,
    gcPlan,
    gcGroupe,
    gcMailing,
    gcEcriture,
    gcDefaultCompta,
    gcDefaultFichier,
    gcLoGMessageGeneration,
    gcGroupeMembre,
    gcPointeuse,
    gcTache,
    gcCerfa,
    gcDetailCerfa,
    gcPrevisionnel,
    gcMailingContact
};
ARDELA_ENUM_INFO(TGrilleConfiguration, "gcNone", "gcPersonne", "gcFamille", "gcCompta", "gcMultiligne",
                 "gcPointage", "gcPlan", "gcGroupe", "gcMailing", "gcEcriture", "gcDefaultCompta",
                 "gcDefaultFichier", "gcLoGMessageGeneration", "gcGroupeMembre", "gcPointeuse", "gcTache",
                 "gcCerfa", "gcDetailCerfa", "gcPrevisionnel", "gcMailingContact")

// The table-format row of one field of the bound view.
struct TChampGrille {
    std::string FieldName;
    std::string DisplayLabel;
    bool Comptable = false;
};

// The fields whose columns the user may not see: accounting fields without accounting
// consultation, except the "CERFA…" ones for a user who may see donors.
std::vector<std::string> ChampsCachesParDroits(const std::vector<TChampGrille>& champs, bool ConsulterCompta,
                                               bool VoirEstDonateur);

// Who exports, for the tracking record.
struct TExporteur {
    std::string LogonName;
    std::string SUID;
};

// The tracking record of an export of the grid's shown rows: table, visible captions, the "ID"
// of each row the view shows, purpose, file.
std::string JsonPistageExport(const TCadreGrilleQuantumGrid& grid, const std::string& NomTable,
                              const TExporteur& exporteur, const std::string& FileName,
                              const std::string& Extension, const std::string& Finalite);

// The origin written in the audit trail: "Cadre " and the kind without "gc" in double quotes.
std::string OrigineExport(TGrilleConfiguration configuration);

// Asks the purpose of the export, has the tracking record written, then writes the file. A
// cancelled purpose writes no file and records nothing: the answer is then none.
std::optional<bool> ExporteAvecSuivi(TCadreGrilleQuantumGrid& grid, const std::string& NomTable,
                                     const TExporteur& exporteur, const std::string& FileName,
                                     const std::string& Extension,
                                     const std::function<void(const std::string& json)>& enregistre);

class TCadreGrilleArDeLaCustom : public TCadreGrilleQuantumGrid {
    Q_OBJECT

public:
    TCadreGrilleArDeLaCustom(session::IBaseComptable* ABase, QWidget* AOwner);
    ~TCadreGrilleArDeLaCustom() override;

    session::IBaseComptable* Base() const { return FBase; }
    const std::string& NomVueRGPD() const { return fNomVueRGPD; }
    TGrilleConfiguration Configuration() const { return FConfiguration; }
    void SetConfiguration(TGrilleConfiguration value) { AppliqueConfiguration(value); }
    const std::vector<TChampGrille>& Fields() const { return FFields; }

    // Binds the frame to a view of the base: labels (and hidden fields) from the table formats
    // when asked, the layout under `IniStore` in the user's store, the saved configurations.
    virtual void InternalConnect(const std::string& NomVue, data::TQDCustomDataSet* Table,
                                 const std::string& IniStore, bool InitField_DisplayLabel);
    void Disconnect() override;

    void RechargeGrille();
    void SetFilterDefaut(const std::string& NomFiltre);
    std::string GetFilterName() const;
    // The saved configurations: "Pas de filtre sélectionné" (the opening's) then the stored ones.
    void InitListeFiltre();
    void ChangeFiltrageChange();
    void SauveFiltre();
    void EffaceFiltre();
    void RechargeOuverture();
    void FlipFlop();

    bool ExportToFile(const std::string& FileName, const std::string& Extension) override;

    virtual void AddMenuEdition(ICadreDetail& /*ICadre*/, QMenu& /*MenuEdition*/) {}
    virtual void AddMenuAction(ICadreDetail& /*ICadre*/, QMenu& /*MenuAction*/) {}

    // The save dialog; tests replace it. Answers the place, the base type and the name.
    std::function<bool(session::IBaseComptable&, int& TypeSauvegarde, int& TypeBase, std::string& NomFiltre)>
        AfficheSauve;

    QWidget* PanelFiltre = nullptr;
    QComboBox* ChangeFiltrage = nullptr;
    QPushButton* cxSauveFiltre = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* cxButton2 = nullptr;
    QPushButton* ButtonFlipFlop1 = nullptr;
    QPushButton* ButtonFlipFlop2 = nullptr;
    QAction* ActionRechargerDonnees = nullptr;

protected:
    virtual void AppliqueConfiguration(TGrilleConfiguration value) { FConfiguration = value; }
    void InitialiseColumn(TGridColumn& Column) override;
    std::optional<std::string> CreateStreamStorage(const std::string& Name) override;
    void SaveStreamStorage(const std::string& Name, const std::string& Stream) override;
    void AfterRestoreFromStream() override;

private:
    struct TStreamFiltre {
        data::TID ID = 0;
        std::optional<std::string> Stream;
    };
    const TChampGrille* ChampDe(const std::string& FieldName) const;

    session::IBaseComptable* FBase;
    std::vector<TChampGrille> FFields;
    bool labelsFromFormats_ = false;
    bool disconnecting_ = false;
    TGrilleConfiguration FConfiguration = TGrilleConfiguration::gcNone;
    std::string fNomVueRGPD;
    std::vector<TStreamFiltre> fArrayOfStreamFiltre;
    std::unique_ptr<GridConfigurationStore> store_;
};

} // namespace ardela::ui
