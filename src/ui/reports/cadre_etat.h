#pragma once
// The reports screen of the main window (screen 6): the report tree, the first page of the
// selected report, and the commands that preview, print and export it through the report
// module of the open base.
#include "ui/shell/frame_cadre_detail.h"

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;

namespace ardela::foundation {
class TDiskFileProvider;
}
namespace ardela::session {
class IBaseEtats;
class TDiskServeurEtatProvider;
struct TReportNodedata;
} // namespace ardela::session

namespace ardela::ui {

class FabriqueCadres;
class TCadreTreeReport;

// What the screen asks of the report module of the base, one call each.
class CommandesEtat {
public:
    virtual ~CommandesEtat() = default;
    // Loads the node's report; false when it cannot be read (AbortOnError raises instead).
    virtual bool Charge(session::IBaseEtats& Base, const session::TReportNodedata& data,
                        bool AbortOnError) = 0;
    virtual void Visualise(session::IBaseEtats& Base) = 0;
    virtual bool ExportePDF(session::IBaseEtats& Base, const std::string& FileName) = 0;
    // Whether the module holds a loaded report.
    virtual void MarqueCharge(session::IBaseEtats& Base, bool charge) = 0;
};

class TCadreEtat : public TFrameCadreDetail, private IGrilleMenus {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 6;

    // Without commands the screen shows the tree and runs no report.
    explicit TCadreEtat(QWidget* AOwner, std::shared_ptr<CommandesEtat> commandes = {});
    ~TCadreEtat() override;

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;
    void AddDefaultMenu() override;
    void AddExceptionReport(std::vector<std::string>& Lines) override;

    TCadreTreeReport& CadreTreeReport() const { return *FCadreTreeReport; }

    // The rules behind the controls.
    void Visualiser();
    void ExporterPDF();
    void CheckBox1Click();
    void ExecuteEnModeDeveloppeurClick();

    QWidget* PanelInfos = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* BPEditer = nullptr;
    QPushButton* BPPreview = nullptr;
    QCheckBox* ExecuteEnModeDeveloppeur = nullptr;
    QMenu* PMReport = nullptr;

private:
    void AddMenuEdition(ICadreDetail& Cadre, QMenu* Menu) override;
    void AddMenuAction(ICadreDetail& Cadre, QMenu* Menu) override;
    // The tree's selection changed: the first page of the report, when asked for.
    void ApercuRapide(const session::TReportNodedata* data);
    // The selected report, loaded; none when nothing can be run.
    const session::TReportNodedata* EtatCharge();

    TCadreTreeReport* FCadreTreeReport;
    std::shared_ptr<CommandesEtat> commandes_;
    std::unique_ptr<session::TDiskServeurEtatProvider> serveur_;
    std::unique_ptr<foundation::TDiskFileProvider> utilisateur_;
};

// The commands over the base's report module (cadre_etat_commandes.cpp).
std::shared_ptr<CommandesEtat> CreeCommandesFastReport();

// Registers the screen under its number.
void RegisterCadreEtat(FabriqueCadres& fabrique);

// The query tool that the entry "Exports" of the reports screen opens on the base; the list
// screens install theirs at start-up (none: the entry is not shown). Answers the previous one.
using TOuvreOutilRequetes = std::function<void(session::IBaseComptable& Base)>;
TOuvreOutilRequetes InstallOutilRequetes(TOuvreOutilRequetes outil);

} // namespace ardela::ui
