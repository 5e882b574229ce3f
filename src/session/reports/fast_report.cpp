/*
 * Loads a report template, runs it over its datasets and hands the result to a preview, a PDF file
 * or CSV files. Loading goes through Charge, which rebuilds the template, the datasets and the
 * variables together. A preview or a PDF then goes through Prepare: script first, pre-filters
 * next, computed sizes and layout last. The CSV export skips the script and the layout and filters
 * just the datasets it writes. The renderer, designer, script factory, pre-filter and user
 * functions are shared by all reports of the process, so those a template needs must be installed
 * before it runs.
 */
#include "session/reports/fast_report.h"

#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/sql_piste_audit.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/core/date_time.h"
#include "foundation/core/error_ardela.h"
#include "foundation/files/file_provider.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "session/reports/report_layout.h"
#include "session/reports/report_renderer.h"
#include "session/roles/role_comptable.h"

#include <atomic>
#include <filesystem>
#include <sstream>
#include <utility>

namespace ardela::session {

namespace {

// The slot holds a bare pointer and never deletes it, so whoever installs a pre-filter keeps it
// alive while reports may run. Being atomic, it can be replaced on one thread while PrepareDataSet
// reads it on another.
std::atomic<IPreFiltreEtat*>& PreFiltreInstalle()
{
    static std::atomic<IPreFiltreEtat*> installe{nullptr};
    return installe;
}

// A static inside a function is built at the first call, so code that registers a handler during
// static initialisation already finds a constructed vector. The neighbouring slots rely on the
// same rule.
std::vector<TFastReport::TUserFunctionEvent>& UserFunctions()
{
    static std::vector<TFastReport::TUserFunctionEvent> events;
    return events;
}

TFabriqueScriptEtat& FabriqueScript()
{
    static TFabriqueScriptEtat fabrique;
    return fabrique;
}

TDesignerEtat& Designer()
{
    static TDesignerEtat designer;
    return designer;
}

IReportRenderer& Renderer()
{
    IReportRenderer* renderer = InstalledReportRenderer();
    if (renderer == nullptr) {
        throw foundation::Error("Aucun affichage des états n'est installé");
    }
    return *renderer;
}

// Holds the direct-filter flag for one run.
class FiltrageDirect {
public:
    FiltrageDirect(bool& flag, bool value) : flag_(flag) { flag_ = value; }
    // Clears the flag on every way out of the run, a cancelled filter or an exception included. It
    // does not restore an earlier value, so a second guard nested on the same flag would end the
    // setting of the first.
    ~FiltrageDirect() { flag_ = false; }
    // A copy would clear the flag at its own destruction, while the run still depends on it.
    FiltrageDirect(const FiltrageDirect&) = delete;
    FiltrageDirect& operator=(const FiltrageDirect&) = delete;

private:
    bool& flag_;
};

} // namespace

// Swaps in one atomic step and returns the former pre-filter, so that a caller can put it back
// later; null uninstalls.
IPreFiltreEtat* InstallPreFiltreEtat(IPreFiltreEtat* PreFiltre)
{
    return PreFiltreInstalle().exchange(PreFiltre);
}

TFastReport::TFastReport()
{
    ClearReport();
}

TFastReport::~TFastReport() = default;

// Loads the empty template like any other, which replaces the datasets and variables too. The
// tables given by SetUserDataSet stay registered, ready for the next template.
void TFastReport::ClearReport()
{
    Charge(EmptyReportTemplate());
    fileName_.clear();
    FCanExportCSV = false;
    fUtiliseFiltrageDirect = false;
}

// Builds everything in local variables first: a source that cannot be read raises before any
// member changes, and the report keeps its former template. Once it succeeds, the old datasets are
// destroyed, so references obtained from Query before the load are no longer valid.
void TFastReport::Charge(const std::string& Source)
{
    ReportTemplate lu = ReadReportTemplate(Source);
    std::vector<std::unique_ptr<TfrxQDCustomDataset>> queries;
    for (const ReportDataSetDef& def : lu.DataSets) {
        if (def.Kind == ReportDataSetKind::Memory) {
            // The table is looked up when the dataset asks for it, not now, so it may be
            // registered after the template is loaded. The lambda captures this, which ties the
            // datasets to this very object and its address.
            queries.push_back(std::make_unique<TfrxQDMemory>(def, [this](const std::string& TableName) {
                const auto trouve = userDataSets_.find(foundation::Majuscule(TableName));
                return trouve == userDataSets_.end() ? nullptr : trouve->second;
            }));
            continue;
        }
        queries.push_back(std::make_unique<TfrxQDQuery>(
            def, [this](const std::string& SQL, const std::string& Where, const std::string& Order,
                        const data::TQDParams& Params,
                        std::string& SQLFinal) { return GetDataSet(SQL, Where, Order, Params, SQLFinal); }));
    }
    std::map<std::string, foundation::Value> variables;
    // Names are folded to upper case as in SetVariableValue: "Total" and "TOTAL" are one variable,
    // and the later definition wins.
    for (const ReportVariable& v : lu.Variables) {
        variables[foundation::Majuscule(v.Name)] = foundation::Value(v.Value);
    }
    // The title is copied before the template is moved from; swapping these two lines would read
    // an emptied name.
    fTitle = lu.Name;
    template_ = std::move(lu);
    queries_ = std::move(queries);
    variables_ = std::move(variables);
    source_ = Source;
}

// Reports a failed load in one of two ways: false, or EAbort when AbortOnError is set. When
// fReportCharge is already set it answers true without touching the provider or the current
// template.
bool TFastReport::LoadFromFileProvider(foundation::TFileProvider* Provider,
                                       foundation::TFileProvider* ProviderTemplate, bool AbortOnError,
                                       const std::string& FileName)
{
    if (fReportCharge) {
        return true;
    }
    FFileProvider = Provider;
    FFileProviderTemplate = ProviderTemplate;
    bool result = false;
    try {
        // Set before the read, so it names the requested report even when the load fails;
        // fileName_ changes only after a successful one.
        FReportName = FileName;
        if (Provider == nullptr) {
            throw foundation::EQDFileProvider("Aucun fournisseur de fichiers pour " + FileName);
        }
        std::ostringstream flux;
        Provider->FileToStream(FileName, flux);
        const std::string texte = std::move(flux).str();
        // an empty file keeps what the report held
        if (!texte.empty()) {
            Charge(texte);
        }
        fileName_ = Provider->ExtractFileName(FileName);
        ComputeCanExportCSV();
        result = true;
    } catch (const std::exception& e) {
        // the caller only learns that it failed; the reason goes to the log
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur("TFastReport.LoadFromFileProvider", e);
        }
    }
    if (!result && AbortOnError) {
        throw foundation::EAbort();
    }
    return result;
}

// Writes the text last given to Charge, not a new rendering of template_, so variable values set
// since the load are not saved.
void TFastReport::SaveToFileProvider(foundation::TFileProvider& Provider, const std::string& FileName)
{
    std::istringstream flux(source_);
    Provider.FileFromStream(FileName, flux);
}

// The context points at the given template and at variables_ rather than copying them, so both
// must outlive the script that is returned. A missing factory raises here, before any script is
// made.
std::unique_ptr<IScriptEtat> TFastReport::CreeScript(
    const ReportTemplate& Template, bool Silencieux,
    std::function<void(const std::string& Name, std::unique_ptr<data::TQDMemoryTable> Table)> AjouteTable)
{
    const TFabriqueScriptEtat& fabrique = FabriqueScript();
    if (!fabrique) {
        throw EReportTemplate("Format d'état non reconnu : les scripts d'état ne sont pas disponibles");
    }
    ContexteScriptEtat contexte;
    contexte.Base = fBase;
    contexte.Template = &Template;
    // An unknown name gives the script a null pointer, where Query would raise.
    contexte.DataSet = [this](const std::string& Name) -> TfrxQDCustomDataset* {
        for (const auto& query : queries_) {
            if (foundation::SameText(query->Name(), Name)) {
                return query.get();
            }
        }
        return nullptr;
    };
    contexte.Variables = &variables_;
    contexte.Silencieux = Silencieux;
    contexte.AjouteTable = std::move(AjouteTable);
    return fabrique(contexte);
}

// Works out the computed sizes outside a run, with a silent script and no pre-filter. Any failure
// is logged and the template comes back as it was given, so a drawing can still be made from it.
ReportTemplate TFastReport::GeometrieResolue(const ReportTemplate& Template)
{
    if (Template.Geometry.empty()) {
        return Template;
    }
    try {
        // the tables a script builds are of no use to a drawing of the template
        const auto script =
            CreeScript(Template, true, [](const std::string&, std::unique_ptr<data::TQDMemoryTable>) {});
        ReportTemplate resolu = ResolveGeometry(
            Template, [&script](const std::string& Expression) { return script->Evalue(Expression); });
        // Puts the expressions back beside the computed sizes, so the result keeps the rules it
        // was drawn from.
        resolu.Geometry = Template.Geometry;
        return resolu;
    } catch (const std::exception& e) {
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->Log(foundation::TSynLogInfo::sllInfo,
                     std::string("TFastReport.GeometrieResolue : ") + e.what());
        }
        return Template;
    }
}

// Runs the whole report and returns a copy of the result, also kept in lastPrepared_. An empty
// result means that a pre-filter was refused; errors are raised instead.
std::optional<PreparedReport> TFastReport::Prepare(bool UtiliseFiltrageDirect)
{
    const FiltrageDirect flag(fUtiliseFiltrageDirect, UtiliseFiltrageDirect);
    // Dropped at once, so that a run that is cancelled or fails does not leave the previous report
    // behind as if it were its own.
    lastPrepared_.reset();
    // the script runs first: the tables it builds are there when the datasets open
    for (const auto& [nom, table] : scriptTables_) {
        // userDataSets_ holds bare pointers to tables that scriptTables_ owns, so the names go
        // first; clearing the owner first would leave them pointing at freed tables.
        userDataSets_.erase(nom);
    }
    scriptTables_.clear();
    // Declared at this level because the geometry and layout lambdas below capture it by reference
    // and call it until the layout is done.
    std::unique_ptr<IScriptEtat> script;
    if (template_.UsesScript()) {
        script = CreeScript(template_, fSilencieux,
                            [this](const std::string& Name, std::unique_ptr<data::TQDMemoryTable> Table) {
                                const std::string nom = foundation::Majuscule(Name);
                                // The pointer is taken before ownership moves on the next line. If
                                // the script builds the same name twice, the second table replaces
                                // the first in both maps.
                                userDataSets_[nom] = Table.get();
                                scriptTables_[nom] = std::move(Table);
                            });
    }
    if (!BeginDocPrepare()) {
        return std::nullopt;
    }
    // the sizes that script calls give are worked out once the pre-filters chose the rows
    const ReportTemplate resolu = template_.Geometry.empty()
                                      ? ReportTemplate()
                                      : ResolveGeometry(template_, [&script](const std::string& Expression) {
                                            return script->Evalue(Expression);
                                        });
    ReportLayoutInput input;
    input.Template = template_.Geometry.empty() ? &template_ : &resolu;
    input.Query = [this](const std::string& Name) -> TfrxQDCustomDataset& { return Query(Name); };
    input.Variables = variables_;
    input.Today = foundation::Date();
    if (script) {
        input.Script = [&script](const std::string& Expression) { return script->Evalue(Expression); };
    }
    lastPrepared_ = LayoutReport(input);
    lastPrepared_->Title = fTitle;
    return lastPrepared_;
}

void TFastReport::Preview(bool UtiliseFiltrageDirect)
{
    // Each turn prepares the report again, so changes made in the designer show in the next
    // preview, and pre-filters are asked again. The loop goes on only when the modifiable preview
    // answers true; a cancelled filter ends it without a window.
    while (const auto report = Prepare(UtiliseFiltrageDirect)) {
        if (!PeutModifier() || !Designer()) {
            Renderer().Preview(*report, [this] { OnBeforeExport(); });
            return;
        }
        if (!Renderer().PreviewModifiable(*report, [this] { OnBeforeExport(); })) {
            return;
        }
        DesignReport();
    }
}

// Takes a template from memory instead of a provider; fileName_ is left as it was, and the CSV
// flag is counted again because the datasets are new.
void TFastReport::SetTemplateText(const std::string& Source)
{
    Charge(Source);
    ComputeCanExportCSV();
}

bool TFastReport::DesignReport()
{
    // a copy: the designer may install another while it runs
    const TDesignerEtat designer = Designer();
    if (!designer) {
        return false;
    }
    designer(*this);
    return true;
}

TDesignerEtat InstallDesignerEtat(TDesignerEtat Designer)
{
    // The parameter hides the function of the same name, hence the full qualification. The former
    // designer is returned so that it can be put back.
    return std::exchange(ardela::session::Designer(), std::move(Designer));
}

void TFastReport::PreviewFromFileProvider(foundation::TFileProvider* Provider,
                                          foundation::TFileProvider* TemplateProvider,
                                          bool UtiliseFiltrageDirect, const std::string& FileName)
{
    // Held over both steps, so another thread coming through this method cannot load a different
    // template between the load and the preview. The load is asked to abort on error, so a failure
    // never previews the previous report.
    const std::lock_guard verrou(FLock);
    LoadFromFileProvider(Provider, TemplateProvider, true, FileName);
    Preview(UtiliseFiltrageDirect);
}

// Answers false for a refused pre-filter, a cancelled file choice or a failed write alike. The
// report is prepared before a name is asked for, so a refused filter never opens the file dialog.
bool TFastReport::ExportPDF(const std::string& FileName, bool UtiliseFiltrageDirect)
{
    const auto report = Prepare(UtiliseFiltrageDirect);
    if (!report) {
        return false;
    }
    std::string fichier = FileName;
    if (fichier.empty()) {
        foundation::FileChoiceRequest choix;
        choix.mode = foundation::FileChoiceRequest::Mode::Save;
        choix.title = "Exporter en PDF";
        choix.filter = "Fichier PDF|*.pdf";
        // The report's own extension is replaced: "balance.txt" is proposed as "balance.pdf".
        choix.defaultName = std::filesystem::path(fileName_).replace_extension(".pdf").string();
        const auto choisi = foundation::Interaction().ChooseFile(choix);
        if (!choisi) {
            return false;
        }
        fichier = *choisi;
    }
    const bool ecrit = Renderer().ExportPdf(*report, fichier);
    // The file is opened only when the user chose its name here; a caller that passed a name gets
    // the file without a window.
    if (ecrit && FileName.empty()) {
        foundation::Interaction().OpenUrl(fichier);
    }
    return ecrit;
}

// With one exportable dataset the argument is the file itself; with several it is a folder. Given
// "out" and datasets A and B, the files are out/A.csv and out/B.csv. Datasets are handled one by
// one, so refusing the filter of B raises EAbort after A.csv has been written.
void TFastReport::ExportCSV(const std::string& FilenameOrFolder)
{
    const FiltrageDirect flag(fUtiliseFiltrageDirect, false);
    // Collected before the loop because their number decides how the argument is read, and an
    // empty list must ask no question.
    std::vector<TfrxQDCustomDataset*> exportes;
    for (const auto& query : queries_) {
        if (query->CanExport()) {
            exportes.push_back(query.get());
        }
    }
    std::optional<std::string> finalite;
    if (fBase != nullptr && !exportes.empty()) {
        finalite = foundation::Interaction().InputBox(
            {"Suivi des exports (RGPD)", "Indiquez la finalité de cet export.", ""});
        // Cancelling stops here, before any file is written; a confirmed but empty text is
        // accepted.
        if (!finalite) {
            throw foundation::EAbort();
        }
    }
    for (TfrxQDCustomDataset* query : exportes) {
        if (!PrepareDataSet(*query)) {
            throw foundation::EAbort();
        }
        std::filesystem::path fichier(FilenameOrFolder);
        if (exportes.size() > 1) {
            fichier /= query->Name() + ".csv";
        }
        data::TQDMemoryTable& table = query->QDDataSet();
        // The purpose is set only when fBase is not null, which is what allows the uses of fBase
        // in this block.
        if (finalite) {
            const auto* user = fBase->Utilisateur();
            data::TSuiviExport suivi;
            suivi.Exporteur = user != nullptr ? user->LogonName : std::string();
            suivi.SUIDExporteur = user != nullptr ? user->SUID : std::string();
            suivi.NomTable = query->Name();
            suivi.Finalite = *finalite;
            suivi.NomFichier = fichier.filename().string();
            suivi.Extension = fichier.extension().string();
            // The trace is recorded before the file is written: if recording raises, no CSV is
            // left without its trace, while a failed write leaves a trace without a file.
            fBase->PisteAuditDataset().DataExportRGPD(
                "Export depuis l'état \"" + fileName_ + "\"",
                data::GetJsonFromTQDMemoryTable(table, std::move(suivi)), "");
        }
        table.SaveToCSV(fichier.string(), nullptr);
    }
}

// Besides counting, refreshes FCanExportCSV, so it has to be called again whenever the datasets
// change.
int TFastReport::CountExportCSV()
{
    int count = 0;
    for (const auto& query : queries_) {
        count += query->CanExport() ? 1 : 0;
    }
    FCanExportCSV = count > 0;
    return count;
}

void TFastReport::ComputeCanExportCSV()
{
    CountExportCSV();
}

// Charge rebuilds the variables from the template, so values must be set after the load; an
// unknown name is added.
void TFastReport::SetVariableValue(const std::string& VariableName, const foundation::Value& Value)
{
    variables_[foundation::Majuscule(VariableName)] = Value;
}

// The table stays the caller's: it must live until it is removed, by passing null, or replaced.
void TFastReport::SetUserDataSet(const std::string& UserName, data::TQDMemoryTable* DataSet)
{
    if (DataSet == nullptr) {
        userDataSets_.erase(foundation::Majuscule(UserName));
        return;
    }
    userDataSets_[foundation::Majuscule(UserName)] = DataSet;
}

std::vector<std::string> TFastReport::UserDataSetNames() const
{
    std::vector<std::string> noms;
    for (const auto& [nom, table] : userDataSets_) {
        noms.push_back(nom);
    }
    return noms;
}

namespace {
TFastReport::TBaseFenetrePrincipale& BaseFenetrePrincipale()
{
    static TFastReport::TBaseFenetrePrincipale base;
    return base;
}
} // namespace

void TFastReport::SetBaseFenetrePrincipale(TBaseFenetrePrincipale Base)
{
    BaseFenetrePrincipale() = std::move(Base);
}

// Preview hands this to the renderer to trace an export made from the preview window. The report's
// own base comes first, then the one the main window supplies; with neither, it raises before
// asking anything.
void TFastReport::OnBeforeExport()
{
    IBaseComptable* base = fBase;
    if (base == nullptr && BaseFenetrePrincipale()) {
        base = BaseFenetrePrincipale()();
    }
    if (base == nullptr) {
        throw foundation::Error("Aucune base ouverte : l'export ne peut pas être suivi");
    }
    const std::string finalite =
        foundation::Interaction()
            .InputBox({"Suivi des exports (RGPD)", "Indiquez la finalité de cet export.", ""})
            .value_or(std::string());
    std::string json;
    if (!queries_.empty()) {
        // Only the first dataset of the template is described in the trace; a report without
        // datasets is recorded with an empty description.
        TfrxQDCustomDataset& principal = *queries_.front();
        data::TQDMemoryTable& table = principal.QDDataSet();
        const auto* user = base->Utilisateur();
        data::TSuiviExport suivi;
        suivi.Exporteur = user != nullptr ? user->LogonName : std::string();
        suivi.SUIDExporteur = user != nullptr ? user->SUID : std::string();
        suivi.NomTable = principal.Name();
        suivi.Finalite = finalite;
        // a dataset without an "ID" field raises, as the data layer does
        json = data::GetJsonFromTDataSet(table, std::move(suivi), "ID");
    }
    base->PisteAuditDataset().DataExportRGPD("Export depuis l'état \"" + fileName_ + "\"", json, "");
}

TFabriqueScriptEtat InstallFabriqueScriptEtat(TFabriqueScriptEtat Fabrique)
{
    // After the swap the parameter holds the former factory, which is returned for the caller to
    // restore.
    std::swap(FabriqueScript(), Fabrique);
    return Fabrique;
}

void TFastReport::AddUserFunctionEvent(TUserFunctionEvent Event)
{
    UserFunctions().push_back(std::move(Event));
}

void TFastReport::ClearUserFunction()
{
    UserFunctions().clear();
}

// Handlers are tried in the order they were added and the first to assign a result wins; the later
// ones are not called. They must not add or clear handlers meanwhile, since the loop walks the
// shared vector.
foundation::Value TFastReport::frxReportUserFunction(const std::string& MethodName,
                                                     const std::vector<foundation::Value>& Params)
{
    for (const auto& event : UserFunctions()) {
        foundation::Value result;
        event(MethodName, Params, result);
        if (!result.IsUnassigned()) {
            return result;
        }
    }
    return foundation::Value::Null();
}

// Stops at the first refusal, leaving the later datasets unprepared; a template without datasets
// passes.
bool TFastReport::BeginDocPrepare()
{
    for (const auto& query : queries_) {
        if (!PrepareDataSet(*query)) {
            return false;
        }
    }
    return true;
}

// Chooses one of three ways: no dialog, the clauses already held by the report, or the pre-filter
// wizard. False means that the wizard was refused, which callers treat as the end of the run.
bool TFastReport::PrepareDataSet(TfrxQDCustomDataset& Query)
{
    if (!Query.ShowFilterDialog()) {
        // a detail runs with each row of its master; the others read fresh rows for each run
        if (Query.Master().empty()) {
            Query.CreateTable();
        }
        return true;
    }
    if (fUtiliseFiltrageDirect) {
        // The same filter and order go to every dataset that asks for a dialog, so in a direct run
        // they must suit all of them.
        Query.SetClauses(fFilter, fOrder);
        return true;
    }
    IPreFiltreEtat* preFiltre = PreFiltreInstalle().load();
    if (preFiltre == nullptr) {
        throw foundation::EInteraction("Aucun filtre de pré-sélection n'est installé pour \"" + Query.Name() +
                                       "\"");
    }
    // the wizard shows every row, before any clause of an earlier run
    Query.SetClauses({}, {});
    std::string where;
    std::string order;
    // Passed in as the current choice and given back by the wizard; it is stored only after
    // acceptance, so a refusal keeps the former name.
    std::string filterName = Query.FilterName();
    if (!preFiltre->FilterWizard(fBase, Query.QDDataSet(), false, Query.NomEtat(), Query.FilterType(), where,
                                 order, filterName)) {
        return false;
    }
    Query.SetFilterName(filterName);
    Query.SetClauses(where, order);
    return true;
}

// This implementation has no database to query, so a query dataset that asks for its rows here
// raises with its SQL in the message.
std::unique_ptr<data::TQDMemoryTable> TFastReport::GetDataSet(const std::string& SQL, const std::string&,
                                                              const std::string&, const data::TQDParams&,
                                                              std::string&)
{
    throw EfrxQDQuery("Aucune base de requêtes pour la requête " + SQL);
}

void TFastReport::SetWhereRequete(const std::string& QueryName, const std::string& Where)
{
    // Two errors are told apart: an unknown name raises inside Query, while a memory dataset gives
    // a null cast and raises below, having no SQL to restrict.
    auto* query = dynamic_cast<TfrxQDQuery*>(&Query(QueryName));
    if (query == nullptr) {
        throw EReportTemplate("Format d'état non reconnu : \"" + QueryName + "\" n'est pas une requête");
    }
    query->SetWhereClause(Where);
}

TfrxQDCustomDataset& TFastReport::Query(const std::string& Name)
{
    for (const auto& query : queries_) {
        if (foundation::SameText(query->Name(), Name)) {
            return *query;
        }
    }
    throw EReportTemplate("Format d'état non reconnu : dataset inconnu \"" + Name + "\"");
}

} // namespace ardela::session
