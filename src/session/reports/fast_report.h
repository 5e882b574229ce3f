#pragma once

#include "data/datasets/qd_dataset.h"
#include "foundation/core/value.h"
#include "session/reports/prepared_report.h"
#include "session/reports/report_dataset.h"
#include "session/reports/report_template.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ardela::foundation {
class TFileProvider;
} // namespace ardela::foundation

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {

class IBaseComptable;

// The pre-filter of a report's dataset, a window of the Qt layer: false when the person
// cancelled, which stops the run. The clauses and the filter name come back through the
// references.
class IPreFiltreEtat {
public:
    virtual ~IPreFiltreEtat() = default;
    virtual bool FilterWizard(IBaseComptable* Base, data::TQDMemoryTable& DataSet, bool FastReportEnCours,
                              const std::string& FamilleFiltre, data::TFilterSQLType FilterType,
                              std::string& WhereClause, std::string& OrderClause,
                              std::string& FilterName) = 0;
};

// The installed pre-filter (not owned), or nullptr; returns the previous one. Without one, a
// dataset that asks for its filter stops the run with an error: nobody is there to answer.
IPreFiltreEtat* InstallPreFiltreEtat(IPreFiltreEtat* PreFiltre);

// The scripts of one run of a template: its script has run when this exists, and the calls of
// its memos are evaluated here. The reports layer gives them (`InstallFabriqueScriptEtat`).
class IScriptEtat {
public:
    virtual ~IScriptEtat() = default;
    virtual foundation::Value Evalue(const std::string& Expression) = 0;
};
struct ContexteScriptEtat {
    IBaseComptable* Base = nullptr;
    const ReportTemplate* Template = nullptr;
    // The dataset of the template of that name, nullptr when none.
    std::function<TfrxQDCustomDataset*(const std::string& Name)> DataSet;
    // By their names in capitals.
    const std::map<std::string, foundation::Value>* Variables = nullptr;
    // No person in front of the screen: nothing may ask or show.
    bool Silencieux = false;
    // Hands the run's memory datasets a table a script built, under that name.
    std::function<void(const std::string& Name, std::unique_ptr<data::TQDMemoryTable> Table)> AjouteTable;
};
using TFabriqueScriptEtat = std::function<std::unique_ptr<IScriptEtat>(const ContexteScriptEtat& Contexte)>;
// Returns the previous one. Without one, a template that uses scripts fails its run.
TFabriqueScriptEtat InstallFabriqueScriptEtat(TFabriqueScriptEtat Fabrique);

class TFastReport;
// The report designer, a window of the Qt layer, modal on the module's report; returns the
// previous one. Without one, nothing offers to modify a report.
using TDesignerEtat = std::function<void(TFastReport& Report)>;
TDesignerEtat InstallDesignerEtat(TDesignerEtat Designer);

// The report module: it loads a template from a file provider, builds it over the rows of its
// queries (each pre-filtered first) and hands the built report to the installed renderer for
// the preview and the PDF; the query data also goes out as CSV.
class TFastReport {
public:
    // A user function of the report scripts: sets Result to answer.
    using TUserFunctionEvent =
        std::function<void(const std::string& MethodName, const std::vector<foundation::Value>& Params,
                           foundation::Value& Result)>;

    TFastReport();
    virtual ~TFastReport();
    TFastReport(const TFastReport&) = delete;
    TFastReport& operator=(const TFastReport&) = delete;

    // The empty report: one A4 page "Page1", no dataset, no band.
    void ClearReport();
    // False when the file cannot be read or is not a template; AbortOnError then ends the call
    // with a silent EAbort. An empty file leaves the report as it was.
    bool LoadFromFileProvider(foundation::TFileProvider* Provider,
                              foundation::TFileProvider* ProviderTemplate, bool AbortOnError,
                              const std::string& FileName);
    void SaveToFileProvider(foundation::TFileProvider& Provider, const std::string& FileName);
    // The template text in use, what a save writes; setting it loads it (EReportTemplate when it
    // is not one, the report then as it was) and keeps the provider and the file name.
    const std::string& TemplateText() const { return source_; }
    void SetTemplateText(const std::string& Source);
    // The designer opens modally on this report; false when none is installed.
    bool DesignReport();
    // The person may open the designer from the preview.
    virtual bool PeutModifier() const { return false; }
    // Builds the report and shows it through the installed renderer; a cancelled pre-filter
    // shows nothing. When the person may modify it, the preview offers the designer, after
    // which the report is built and shown again.
    void Preview(bool UtiliseFiltrageDirect);
    // Loads and previews under the module's lock, which a nested call of the same thread takes again.
    void PreviewFromFileProvider(foundation::TFileProvider* Provider,
                                 foundation::TFileProvider* TemplateProvider, bool UtiliseFiltrageDirect,
                                 const std::string& FileName);
    // With an empty name, the person chooses the file (the save window asks before
    // overwriting) and it is opened once written; false when nothing was written.
    bool ExportPDF(const std::string& FileName, bool UtiliseFiltrageDirect);
    // The rows of each dataset that may be exported, as CSV: to FilenameOrFolder itself for one,
    // else to that folder, one file per dataset named after it. In a base's module the purpose
    // is asked first (a cancel exports nothing) and each file is recorded for the GDPR register
    // before it is written. A cancelled purpose or pre-filter ends in a silent EAbort.
    void ExportCSV(const std::string& FilenameOrFolder);
    // The queries that may be exported; sets CanExportCSV.
    int CountExportCSV();
    bool CanExportCSV() const { return FCanExportCSV; }
    void SetVariableValue(const std::string& VariableName, const foundation::Value& Value);
    // The where clause of the loaded template's query of that name, for the runs until the next
    // load; raises when the template has no such query.
    void SetWhereRequete(const std::string& QueryName, const std::string& Where);
    // The table that the memory datasets of the templates show under that name, whatever the
    // template loaded; it stays the caller's and must outlive the runs. nullptr takes it back.
    void SetUserDataSet(const std::string& UserName, data::TQDMemoryTable* DataSet);
    // The names of the tables handed now, in capitals: what a memory dataset may show.
    std::vector<std::string> UserDataSetNames() const;

    // Builds the report: its pre-filter first, then the layout. Empty when a pre-filter was
    // cancelled. What the preview and the export show.
    std::optional<PreparedReport> Prepare(bool UtiliseFiltrageDirect);
    // The template with the sizes that its script calls give as numbers, the calls kept beside
    // them, its script run silently; the template as it is when it has none or a call cannot be
    // worked out. What a designer shows.
    ReportTemplate GeometrieResolue(const ReportTemplate& Template);
    // The last report built, empty before the first.
    const std::optional<PreparedReport>& LastPrepared() const { return lastPrepared_; }

    // Before an export from the preview window: asks its purpose and records it in the audit
    // trail of the base as a data export of the report's main dataset (the first query).
    void OnBeforeExport();

    const std::string& Filter() const { return fFilter; }
    void SetFilter(const std::string& value) { fFilter = value; }
    const std::string& Order() const { return fOrder; }
    void SetOrder(const std::string& value) { fOrder = value; }
    // The title of the reports built (a PDF's title): the template's name, until set after a load.
    const std::string& Title() const { return fTitle; }
    void SetTitle(const std::string& value) { fTitle = value; }
    // A run without a person in front of the screen (a batch, a mailing): scripts ask nothing.
    bool Silencieux() const { return fSilencieux; }
    void SetSilencieux(bool value) { fSilencieux = value; }
    const std::string& ReportName() const { return FReportName; }
    void SetReportName(const std::string& value) { FReportName = value; }
    // While set, loading does nothing: the caller knows the file is the one loaded.
    bool ReportCharge() const { return fReportCharge; }
    void SetReportCharge(bool value) { fReportCharge = value; }
    foundation::TFileProvider* FileProvider() const { return FFileProvider; }
    foundation::TFileProvider* ProviderTemplate() const { return FFileProviderTemplate; }
    bool ForceCompression() const { return FForceCompression; }
    void SetForceCompression(bool value) { FForceCompression = value; }
    const ReportTemplate& Template() const { return template_; }
    // The file name of the report inside its provider.
    const std::string& FileName() const { return fileName_; }

    // The user functions of the report scripts, asked in registration order; the first that
    // answers something else than empty wins, Null when none does.
    static void AddUserFunctionEvent(TUserFunctionEvent Event);
    static void ClearUserFunction();
    static foundation::Value frxReportUserFunction(const std::string& MethodName,
                                                   const std::vector<foundation::Value>& Params);

    // The base open in the main window, where a module without a base of its own (the billing
    // tool's) records the purpose of its exports; nullptr while none is open.
    using TBaseFenetrePrincipale = std::function<IBaseComptable*()>;
    static void SetBaseFenetrePrincipale(TBaseFenetrePrincipale Base);

protected:
    // Before the layout: each query pre-filtered in order; false when one was cancelled.
    virtual bool BeginDocPrepare();
    virtual void ComputeCanExportCSV();
    // The rows of a query; the bare module has no query base and raises.
    virtual std::unique_ptr<data::TQDMemoryTable>
    GetDataSet(const std::string& SQL, const std::string& WhereClause, const std::string& OrderClause,
               const data::TQDParams& Params, std::string& SQLFinal);
    // The open base of a base's module; none in a bare module.
    IBaseComptable* fBase = nullptr;

private:
    // The template's script with the report's datasets and variables; the tables it builds go to
    // AjouteTable.
    std::unique_ptr<IScriptEtat>
    CreeScript(const ReportTemplate& Template, bool Silencieux,
               std::function<void(const std::string& Name, std::unique_ptr<data::TQDMemoryTable> Table)>
                   AjouteTable);
    // One dataset: its filter, or the pre-filter's answer; false when that was cancelled.
    bool PrepareDataSet(TfrxQDCustomDataset& Query);
    void Charge(const std::string& Source);
    TfrxQDCustomDataset& Query(const std::string& Name);

    std::recursive_mutex FLock;
    foundation::TFileProvider* FFileProvider = nullptr;
    foundation::TFileProvider* FFileProviderTemplate = nullptr;
    std::string fFilter;
    std::string fOrder;
    bool fUtiliseFiltrageDirect = false;
    bool FCanExportCSV = false;
    bool FForceCompression = false;
    std::string FReportName;
    std::string fTitle;
    bool fReportCharge = false;
    bool fSilencieux = false;
    // The text of the template in use, what a save writes.
    std::string source_;
    std::string fileName_;
    ReportTemplate template_;
    std::vector<std::unique_ptr<TfrxQDCustomDataset>> queries_;
    std::map<std::string, foundation::Value> variables_;
    // By their names in capitals; not owned.
    std::map<std::string, data::TQDMemoryTable*> userDataSets_;
    std::optional<PreparedReport> lastPrepared_;
    // The tables the scripts of the last run built, by their names in capitals.
    std::map<std::string, std::unique_ptr<data::TQDMemoryTable>> scriptTables_;
};

} // namespace ardela::session
