/*
 * Lets the user filter and sort a report's rows in a grid, then hands the grid's filter, order and
 * configuration name back to the caller. The static FilterWizard drives one run: it fills a local
 * dialog through its setters, builds the grid with ConnectGrille, shows the dialog unless the
 * report is a quick one, and reads the grid back through InitFiltrage. The export buttons write
 * the same grid to a file, after a check of the export right. InitFiltrage and the exports
 * dereference FCadreGrille, which stays null until ConnectGrille has run.
 */
#include "ui/lists/filter_wizard.h"

#include "data/audit/piste_audit.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_memory_table.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <filesystem>

namespace ardela::ui {

namespace {

constexpr const char* kCaption = "Pré-Filtre sur les états";

} // namespace

TGrilleConfiguration ConfigurationDeFamille(const std::string& FamilleFiltre)
{
    using K = TGrilleConfiguration;
    // Two families may share a kind: "ListeComptePlanOfficiel" and "Ecriture" both give
    // gcEcriture. The array size is written out, so a new family must raise the 10 as well or the
    // code does not compile.
    static const std::array<std::pair<const char*, K>, 10> familles = {
        {{"Personne", K::gcPersonne},
         {"Famille", K::gcFamille},
         {"Groupe", K::gcGroupe},
         {"MultiLigne", K::gcMultiligne},
         {"Saisie", K::gcCompta},
         {"Pointeuse", K::gcPointeuse},
         {"Tache", K::gcTache},
         {"Cerfa", K::gcCerfa},
         {"ListeComptePlanOfficiel", K::gcEcriture},
         {"Ecriture", K::gcEcriture}}};
    for (const auto& [famille, kind] : familles) {
        if (foundation::SameText(famille, FamilleFiltre)) {
            return kind;
        }
    }
    return K::gcNone;
}

TFilterWizard::TFilterWizard(QWidget* AOwner) : QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QString::fromUtf8(kCaption));
    auto* colonne = new QVBoxLayout(this);
    PanelGrille = new QWidget(this);
    PanelGrille->setObjectName("PanelGrille");
    auto* grille = new QVBoxLayout(PanelGrille);
    grille->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the grid the spare height when the dialog grows; the button row,
    // added without one, keeps its own.
    colonne->addWidget(PanelGrille, 1);
    Panel1 = new QWidget(this);
    auto* boutons = new QHBoxLayout(Panel1);
    BoutonExportTableur = new QPushButton(QStringLiteral("Export tableur"), Panel1);
    BoutonExportPDF = new QPushButton(QStringLiteral("Export PDF"), Panel1);
    BoutonExportTexte = new QPushButton(QStringLiteral("Export texte"), Panel1);
    BoutonExportHTML = new QPushButton(QStringLiteral("Export HTML"), Panel1);
    BoutonValider = new QPushButton(QStringLiteral("VALIDER"), Panel1);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), Panel1);
    for (QPushButton* bouton : {BoutonExportTableur, BoutonExportPDF, BoutonExportTexte, BoutonExportHTML}) {
        boutons->addWidget(bouton);
    }
    boutons->addStretch();
    boutons->addWidget(BoutonValider);
    boutons->addWidget(BoutonAnnuler);
    colonne->addWidget(Panel1);
    // accept and reject end exec() with the value that FilterWizard returns, so these two buttons
    // decide whether the clauses are handed back.
    connect(BoutonValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(BoutonExportPDF, &QPushButton::clicked, this, [this] { ExportPDF(); });
    connect(BoutonExportHTML, &QPushButton::clicked, this, [this] { ExportHTML(); });
    connect(BoutonExportTexte, &QPushButton::clicked, this, [this] { ExportTexte(); });
    connect(BoutonExportTableur, &QPushButton::clicked, this, [this] { ExportTableur(); });
}

int TFilterWizard::FilterWizard(session::IBaseComptable* ABase, data::TQDMemoryTable* DataSet,
                                bool FastReportEnCours, const std::string& FamilleFiltre,
                                data::TFilterSQLType FilterType, std::string& WhereClause,
                                std::string& OrderClause, std::string& FilterName)
{
    // A quick run never calls exec(), so the result must start as accepted for the grid's clauses
    // to be read below.
    int result = QDialog::Accepted;
    try {
        TFilterWizard form;
        form.SetBase(ABase);
        form.SetFilterType(FilterType);
        form.fWhereClause = WhereClause;
        form.fOrderClause = OrderClause;
        form.SetFamilleFiltre(FamilleFiltre);
        form.SetFilterName(FilterName);
        form.SetDataSet(DataSet);
        // The setters above only store values. ConnectGrille reads the base, family, dataset and
        // filter name from the fields, so it has to come after them.
        form.ConnectGrille();
        if (!FastReportEnCours) {
            result = form.exec();
        }
        // a cancelled run hands nothing back: the report is not run
        if (result == QDialog::Accepted) {
            // Called even when the dialog was not shown: a quick run still gets its clauses from
            // the grid, with the configuration named by FilterName applied.
            form.InitFiltrage(WhereClause, OrderClause, FilterName);
        }
    } catch (const foundation::Error& e) {
        // Only foundation::Error stops here; an exception of another type goes on to the caller.
        foundation::AfficheException(e);
    }
    return result;
}

// Meant for one call per dialog: each call creates another grid, adds it to the panel and moves
// FCadreGrille to the new one. The panel is the Qt parent, so the grid is destroyed with the
// dialog.
void TFilterWizard::ConnectGrille()
{
    FCadreGrille = new TCadreGrille_ArDeLaFC(fBase, PanelGrille);
    PanelGrille->layout()->addWidget(FCadreGrille);
    // The kind is set before the data is connected, and the named configuration is applied last,
    // on a grid that already has its dataset. For the family "Personne" the third argument of
    // Connect is "EtatPersonne".
    FCadreGrille->SetConfiguration(ConfigurationDeFamille(fFamilleFiltre));
    FCadreGrille->Connect(fFamilleFiltre, fDataSet, "Etat" + fFamilleFiltre, true);
    FCadreGrille->SetFilterDefaut(fFilterName);
}

void TFilterWizard::InitFiltrage(std::string& WhereClause, std::string& OrderClause,
                                 std::string& FilterName) const
{
    WhereClause = FCadreGrille->GetFilterClean();
    OrderClause = FCadreGrille->GetOrder();
    FilterName = FCadreGrille->GetFilterName();
}

// Without a base the answer is false before any right is looked up, so the export methods that
// start with this test may use fBase freely once it has passed.
bool TFilterWizard::DroitExport(const char* origine) const
{
    return fBase != nullptr &&
           session::TVerifDroit::TestDroitAdmin(fBase->Autorisations(),
                                                data::TDroitsAdmin{data::TDroitAdmin::daExportData}, origine);
}

// Runs in a fixed order: right, purpose, file name, audit record, then the PDF itself. Leaving at
// one of the first three steps writes neither a record nor a file.
void TFilterWizard::ExportPDF()
{
    if (!DroitExport("TCadreTreeReport.ActionExporterExecute")) {
        return;
    }
    const auto finalite = foundation::Interaction().InputBox(
        {"Suivi des exports (RGPD)", "Indiquez la finalité de cet export.", ""});
    if (!finalite) {
        return;
    }
    // the export is recorded once its file is known, so a cancelled choice records nothing
    foundation::FileChoiceRequest request;
    request.mode = foundation::FileChoiceRequest::Mode::Save;
    request.filter = "PDF|*.pdf";
    request.defaultName = FCadreGrille->GetFilterName();
    const auto fichier = foundation::Interaction().ChooseFile(request);
    if (!fichier) {
        return;
    }
    // Recorded before the grid writes the file, so an error raised by the record prevents the
    // export.
    fBase->PisteAuditDataset().DataExportRGPD(kCaption, *finalite, fFamilleFiltre);
    FCadreGrille->ExportToPDF(*fichier);
}

// Common path of the HTML, text and spreadsheet exports. The extension is asked through a function
// rather than passed as a value because the spreadsheet export can only tell it from the file name
// the user has chosen.
void TFilterWizard::ExporteVers(const char* origine, const std::string& filtre,
                                const std::function<std::string(const std::string& fichier)>& extension)
{
    if (!DroitExport(origine)) {
        return;
    }
    foundation::FileChoiceRequest request;
    request.mode = foundation::FileChoiceRequest::Mode::Save;
    request.filter = filtre;
    request.defaultName = FCadreGrille->GetFilterName();
    const auto fichier = foundation::Interaction().ChooseFile(request);
    if (fichier) {
        // Reached only with a chosen file; a cancelled choice ends the export silently.
        FCadreGrille->ExportToFile(*fichier, extension(*fichier));
    }
}

void TFilterWizard::ExportHTML()
{
    ExporteVers("TCadreTreeReport.ExportTXTClick", "\"Format \"HTML\"|*.html",
                [](const std::string&) { return std::string(".html"); });
}

void TFilterWizard::ExportTexte()
{
    ExporteVers("TCadreTreeReport.ExportTXTClick", "\"Format \"TXT\"|*.Txt",
                [](const std::string&) { return std::string(".txt"); });
}

void TFilterWizard::ExportTableur()
{
    // the file chooser names the type by the extension it gives the file
    ExporteVers("TCadreTreeReport.ExportXLSClick",
                "\"Excel\" avant 2003|*.XLS|Format \"Excel\" aprés 2003|*.XLSX",
                [](const std::string& fichier) {
                    // Only ".xlsx", in whatever case, selects the newer format: "Liste.XLSX" gives
                    // ".xlsx", while "Liste.xls" and a bare "Liste" both give ".xls".
                    return foundation::SameText(std::filesystem::path(fichier).extension().string(), ".xlsx")
                               ? std::string(".xlsx")
                               : std::string(".xls");
                });
}

} // namespace ardela::ui
