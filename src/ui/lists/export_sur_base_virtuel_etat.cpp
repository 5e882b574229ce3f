/*
 * Builds a modal window that turns a query over the accounting base into rows in a grid. Two pages
 * of radio items, one for tables of the base and one for ready-made names, write a SELECT into the
 * memo and run it at once, while the third page runs whatever is typed there. All three paths meet
 * in AfficheRequete, which replaces both the in-memory table and the grid that points at it, so
 * the two must be taken down in order. A small separate object installs the window as the query
 * tool and puts the former tool back when it is destroyed.
 */
#include "ui/lists/export_sur_base_virtuel_etat.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/files/file_util.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/text_codec.h"
#include "foundation/text/text_extract.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/reports/cadre_etat.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace ardela::ui {

namespace {

// A page of radio items, one per name; a click runs the choice.
QButtonGroup* ListeRadio(QTabWidget& pages, const QString& page, const QString& titre,
                         const std::vector<std::string>& noms)
{
    auto* defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    auto* cadre = new QGroupBox(titre);
    auto* lignes = new QVBoxLayout(cadre);
    auto* groupe = new QButtonGroup(cadre);
    for (std::size_t i = 0; i < noms.size(); ++i) {
        auto* bouton = new QRadioButton(QString::fromStdString(noms[i]));
        lignes->addWidget(bouton);
        // The button's id is its position in noms, and the click handlers use it to find the name
        // again: id 2 is the third name. The list given here and the one read on a click must
        // therefore keep the same order.
        groupe->addButton(bouton, static_cast<int>(i));
    }
    lignes->addStretch();
    defilement->setWidget(cadre);
    pages.addTab(defilement, page);
    return groupe;
}

} // namespace

void TExportSurBaseVirtuelEtat::Execute(session::IBaseComptable& Base)
{
    TExportSurBaseVirtuelEtat fenetre(Base);
    fenetre.exec();
}

// Each table of the model is tried alone against the query base's own classification, and a
// refusal arrives as EVirtuelBaseMemoire. One refused table thus drops only itself; an exception
// of another type still leaves the method.
std::vector<std::string> TExportSurBaseVirtuelEtat::TablesProposees(session::IBaseComptable& Base)
{
    std::vector<std::string> tables;
    const auto* modele = Base.Connection().TableModel();
    // The pointer is tested before TablesCount, so a base without a model gives an empty list.
    for (std::size_t i = 0; modele != nullptr && i < modele->TablesCount(); ++i) {
        const std::string& nom = modele->Props(i).SQLTableName();
        // a table that no query may read is not offered
        try {
            session::TVirtuelBaseMemoire::ClasseTables({nom});
            tables.push_back(nom);
        } catch (const session::EVirtuelBaseMemoire&) {
        }
    }
    return tables;
}

const std::vector<std::string>& TExportSurBaseVirtuelEtat::RequetesPredefinies()
{
    // Built once and kept for the whole run, so the reference handed out stays valid and an id
    // taken from the radio page still matches at click time.
    static const std::vector<std::string> requetes{
        "BalancePO",
        "BalancePI",
        "ECRITURE_exercice",
        "MoisPlanOffDateOp",
        "VentilationAnalytiqueOfficiel",
        "HistoriqueAnnuelRecu",
        "Cerfa_VentilationMensuel",
        "ExportCerfaPersonne",
        "ExportCerfaFamille",
        "EmpruntReduit",
        "HistoriqueMensuelFamille",
    };
    return requetes;
}

TExportSurBaseVirtuelEtat::TExportSurBaseVirtuelEtat(session::IBaseComptable& Base, QWidget* parent)
    : QDialog(parent), fBase(Base)
{
    setWindowTitle(QStringLiteral("Export depuis une requette"));
    resize(1000, 650);
    auto* disposition = new QVBoxLayout(this);
    auto* Splitter1 = new QSplitter(Qt::Horizontal, this);
    disposition->addWidget(Splitter1);

    auto* GroupBox1 = new QGroupBox(QStringLiteral("Exporter des données :"));
    QFont gras = GroupBox1->font();
    gras.setBold(true);
    GroupBox1->setFont(gras);
    auto* choix = new QVBoxLayout(GroupBox1);
    JvPageControl1 = new QTabWidget;
    // Child widgets inherit the group box's bold font. Giving the tabs the dialog's font without
    // bold leaves only the group title bold.
    QFont normal = font();
    normal.setBold(false);
    JvPageControl1->setFont(normal);
    choix->addWidget(JvPageControl1);
    const auto tables = TablesProposees(Base);
    ListeTable = ListeRadio(*JvPageControl1, QStringLiteral("A partir d'une table de la base"),
                            QStringLiteral("Choissez votre table"), tables);
    ListeRequette = ListeRadio(*JvPageControl1, QStringLiteral("A partir d'une requette prédéfinie"),
                               QStringLiteral("Choissez votre requette"), RequetesPredefinies());
    // The handler holds its own copy of the names, because the local vector is gone once the
    // constructor returns. Clicking the item already selected runs its query again.
    connect(ListeTable, &QButtonGroup::idClicked, this, [this, tables](int id) {
        RunHandler([&] { Choisit(tables.at(static_cast<std::size_t>(id))); });
    });
    connect(ListeRequette, &QButtonGroup::idClicked, this, [this](int id) {
        RunHandler([&] { Choisit(RequetesPredefinies().at(static_cast<std::size_t>(id))); });
    });

    auto* TabSheet3 = new QWidget;
    auto* page3 = new QVBoxLayout(TabSheet3);
    SQL = new QPlainTextEdit(QStringLiteral("SQL"));
    SQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    page3->addWidget(SQL);
    auto* Panel1 = new QWidget;
    auto* panneau = new QHBoxLayout(Panel1);
    auto* Label1 = new QLabel(QStringLiteral("NB: Le calcul de la requette peut être TRES long."));
    Label1->setStyleSheet(QStringLiteral("color: red"));
    panneau->addWidget(Label1, 1);
    ActionExecute = new QAction(QStringLiteral("Exécute"), this);
    ActionSauvegarde = new QAction(QStringLiteral("Sauvegarde"), this);
    auto* SBNouveau1 = new QPushButton(ActionExecute->text());
    auto* cxButton1 = new QPushButton(ActionSauvegarde->text());
    // The buttons only trigger the actions, so anything else that triggers an action takes the
    // same guarded path through RunHandler.
    connect(SBNouveau1, &QPushButton::clicked, ActionExecute, &QAction::trigger);
    connect(cxButton1, &QPushButton::clicked, ActionSauvegarde, &QAction::trigger);
    connect(ActionExecute, &QAction::triggered, this,
            [this] { RunHandler([this] { ActionExecuteExecute(); }); });
    connect(ActionSauvegarde, &QAction::triggered, this,
            [this] { RunHandler([this] { ActionSauvegardeExecute(); }); });
    panneau->addWidget(SBNouveau1);
    panneau->addWidget(cxButton1);
    page3->addWidget(Panel1);
    JvPageControl1->addTab(TabSheet3, QStringLiteral("A partir d'une requette SQL"));
    JvPageControl1->setCurrentIndex(0);
    Splitter1->addWidget(GroupBox1);

    PanelGrille = new QWidget;
    PanelGrille->setLayout(new QVBoxLayout);
    PanelGrille->layout()->setContentsMargins(0, 0, 0, 0);
    Splitter1->addWidget(PanelGrille);
    Splitter1->setStretchFactor(1, 1);
}

// Left to Qt, the grid would be deleted with the child widgets in the base class destructor, which
// runs after fTable has already been released.
TExportSurBaseVirtuelEtat::~TExportSurBaseVirtuelEtat()
{
    // the grid shows the table: it goes first
    delete fGrille;
}

// Overwrites whatever the memo held. BalancePO, for example, gives "SELECT * FROM BalancePO",
// which the user can then edit on the SQL page. The name goes into the statement as it is, so it
// must come from one of the two lists.
void TExportSurBaseVirtuelEtat::Choisit(const std::string& Nom)
{
    SQL->setPlainText(QString::fromStdString("SELECT * FROM " + Nom));
    AfficheRequete(SQL->toPlainText().toStdString(), Nom);
}

void TExportSurBaseVirtuelEtat::AfficheRequete(const std::string& SQLText, const std::string& Name)
{
    // The grid goes before the table it displays, and the pointer is cleared at once: if the query
    // below throws, the window is left with no grid, and the next run or the destructor deletes a
    // null pointer harmlessly.
    delete fGrille;
    fGrille = nullptr;
    fTable.reset();
    std::string final;
    fTable = fBaseMemoireVituelle.CreerTableSQL(fBase, SQLText, final, "", "");
    fGrille = new TCadreGrille_ArDeLaFC(&fBase, PanelGrille);
    PanelGrille->layout()->addWidget(fGrille);
    // The grid receives a plain pointer; fTable remains the owner. The name also selects the
    // layout key, so BalancePO uses "CadreBalancePO" while all typed queries share
    // "CadreExportSQL".
    fGrille->Connect(Name, fTable.get(), "Cadre" + Name, true);
}

void TExportSurBaseVirtuelEtat::SauveRequete(const std::string& FileName)
{
    // Pairs are first reduced to a single line feed and then expanded, so text that already holds
    // "\r\n" does not end up with "\r\r\n".
    const std::string texte = foundation::ReplaceAll(
        foundation::ReplaceAll(SQL->toPlainText().toStdString(), "\r\n", "\n"), "\n", "\r\n");
    foundation::EcritFichierSur(FileName, foundation::Utf8ToWindows1252(texte));
}

void TExportSurBaseVirtuelEtat::ActionExecuteExecute()
{
    const std::filesystem::path dossier = std::filesystem::path(foundation::DossierUserData()) / "Sauvegarde";
    std::filesystem::create_directories(dossier);
    const std::string nom = foundation::FormatDateTime("yyyy-mm-dd hh-nn-zzz ", foundation::Now(),
                                                       foundation::CurrentFormatSettings()) +
                            "RequetteurVirtuelBaseMemoire.ArDeLaSQL";
    // Saving comes before running, so the text of a query that fails or takes very long is already
    // on disk.
    SauveRequete((dossier / nom).string());
    AfficheRequete(SQL->toPlainText().toStdString(), "ExportSQL");
}

void TExportSurBaseVirtuelEtat::ActionSauvegardeExecute()
{
    foundation::FileChoiceRequest choix;
    choix.mode = foundation::FileChoiceRequest::Mode::Save;
    choix.title = "Sauvegarde";
    choix.filter = "SQL ArDeLa|*.ArdelaSQL|Tous fichiers|*.*";
    choix.initialFolder = fBase.Fichiers().CheminExportDefault();
    const auto fichier = foundation::Interaction().ChooseFile(choix);
    // On cancel, nothing is written and the default export folder stays as it was.
    if (!fichier) {
        return;
    }
    std::string nom = *fichier;
    // Only a name without an extension is completed: "essai" becomes "essai.ArdelaSQL", while
    // "essai.txt" is kept.
    if (std::filesystem::path(nom).extension().empty()) {
        nom += ".ArdelaSQL";
    }
    SauveRequete(nom);
    // Remembered after the save, so an exception while writing leaves the former folder in place.
    fBase.Fichiers().SetCheminExportDefault(std::filesystem::path(nom).parent_path().string());
}

// Installing returns the tool that was there before, which is kept for the destructor. Nested
// instances must be destroyed in reverse order of creation, or an older tool would be put back
// over a newer one.
OutilRequetesQt::OutilRequetesQt() : previous_(InstallOutilRequetes(&TExportSurBaseVirtuelEtat::Execute)) {}

OutilRequetesQt::~OutilRequetesQt()
{
    InstallOutilRequetes(std::move(previous_));
}

} // namespace ardela::ui
