/*
 * Shows the report screen: a tree of reports beside a page area, with the buttons above. Connect
 * hands the tree its report stores and the saved preferences, and DeConnect takes them away again;
 * the screen owns the stores while the tree only borrows them, which fixes the order of release. A
 * selection in the tree runs ApercuRapide. Buttons and menu trigger the tree's actions, which lead
 * to Visualiser and ExporterPDF; both load the selected report through EtatCharge before passing
 * work to commandes_.
 */
#include "ui/reports/cadre_etat.h"

#include "data/model/sql_droits_secteur.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/disk_file_provider.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/report_tree.h"
#include "session/reports/virtuel_base_memoire.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/run_handler.h"
#include "ui/reports/cadre_tree_report.h"
#include "ui/shell/fabrique_cadres.h"
#include "ui/shell/messages_ecran.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>
#include <vector>

namespace ardela::ui {

namespace {

constexpr int kLargeurMinimale = 315;
// Stores the state of CheckBox1 as it is, so true means that the first page is not shown.
constexpr const char* kFastPreview = "Etat_FastPreview";

// The tool is created empty on first use, so it can be installed before any screen exists and
// whatever the order of static initialisation.
TOuvreOutilRequetes& OutilRequetes()
{
    static TOuvreOutilRequetes outil;
    return outil;
}

} // namespace

// commandes may be null: the handlers that use it test for it, and the screen then shows the tree
// without loading reports.
TCadreEtat::TCadreEtat(QWidget* AOwner, std::shared_ptr<CommandesEtat> commandes)
    : TFrameCadreDetail(AOwner), FCadreTreeReport(nullptr), commandes_(std::move(commandes))
{
    setObjectName(QStringLiteral("CadreEtat"));
    auto* grille = new QVBoxLayout(PanelCadreGrille);
    grille->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Horizontal, PanelCadreGrille);
    grille->addWidget(Splitter1);
    PanelInfos = new QWidget(Splitter1);
    PanelInfos->setMinimumWidth(kLargeurMinimale);
    auto* infos = new QVBoxLayout(PanelInfos);
    infos->addWidget(new QLabel(QStringLiteral("Choisisez votre état :"), PanelInfos));
    FCadreTreeReport = new TCadreTreeReport(PanelInfos);
    infos->addWidget(FCadreTreeReport, 1);
    Panel1 = new QWidget(Splitter1);
    auto* apercu = new QVBoxLayout(Panel1);
    apercu->setContentsMargins(20, 20, 20, 20);
    Image1 = new QLabel(Panel1);
    Image1->setAlignment(Qt::AlignCenter);
    apercu->addWidget(Image1);
    Splitter1->addWidget(PanelInfos);
    Splitter1->addWidget(Panel1);
    // Extra width goes to the page; the tree side keeps its own.
    Splitter1->setStretchFactor(1, 1);

    // The cast relies on the base class having given PanelBoutton a horizontal layout, as the one
    // further down relies on a vertical layout for the frame.
    auto* boutons = static_cast<QHBoxLayout*>(PanelBoutton->layout());
    CheckBox1 =
        new QCheckBox(QStringLiteral("Ne pas visualiser la premiére page de l'état courant"), PanelBoutton);
    BPEditer = new QPushButton(QStringLiteral("Editer"), PanelBoutton);
    BPPreview = new QPushButton(QStringLiteral("Visualiser/Imprimer"), PanelBoutton);
    BPPreview->setDefault(true);
    ExecuteEnModeDeveloppeur = new QCheckBox(QStringLiteral("Affichage en mode developpeur"), PanelBoutton);
    ExecuteEnModeDeveloppeur->hide();
    boutons->addWidget(CheckBox1);
    boutons->addStretch();
    boutons->addWidget(ExecuteEnModeDeveloppeur);
    boutons->addWidget(BPEditer);
    boutons->addWidget(BPPreview);
    // the buttons on top, the tree and the page below
    auto* colonne = static_cast<QVBoxLayout*>(layout());
    colonne->removeWidget(PanelBoutton);
    colonne->insertWidget(0, PanelBoutton);

    PMReport = new QMenu(this);
    FCadreTreeReport->SetPopupMenu(PMReport);
    FCadreTreeReport->SetOnChange(
        [this](TCadreTreeReport&, const session::TReportNodedata* noeud) { ApercuRapide(noeud); });
    FCadreTreeReport->SetAutoPreview(true);
    FCadreTreeReport->SetModeDeveloppeur(ExecuteEnModeDeveloppeur->isChecked());
    SetMainGrille(this);

    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(ExecuteEnModeDeveloppeur, &QCheckBox::clicked, this, [this] { ExecuteEnModeDeveloppeurClick(); });
    // The button triggers the tree's action instead of calling Visualiser, so the button and the
    // popup menu share one path.
    connect(BPPreview, &QPushButton::clicked, FCadreTreeReport->ActionPreviewReport, &QAction::trigger);
    connect(FCadreTreeReport->ActionPreviewReport, &QAction::triggered, this, [this] { Visualiser(); });
    connect(FCadreTreeReport->ActionExportPDF, &QAction::triggered, this, [this] { ExporterPDF(); });
    connect(BPEditer, &QPushButton::clicked, FCadreTreeReport->ActionEditReport, &QAction::trigger);
    // Makes the button follow the action's state. The signal tells only of later changes, so the
    // first visibility is copied separately below.
    connect(FCadreTreeReport->ActionEditReport, &QAction::changed, this, [this] {
        BPEditer->setVisible(FCadreTreeReport->ActionEditReport->isVisible());
        BPEditer->setEnabled(FCadreTreeReport->ActionEditReport->isEnabled());
    });
    BPEditer->setVisible(FCadreTreeReport->ActionEditReport->isVisible());
}

// Qt would delete the tree only with its parent widget, after the members of this class are gone.
// Deleting it here also removes it from that parent, so it is not deleted twice.
TCadreEtat::~TCadreEtat()
{
    // the tree goes before the stores it shows
    delete FCadreTreeReport;
}

void TCadreEtat::Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire)
{
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    // the reports read the base as it is now
    session::TVirtuelBaseMemoire::Globale().Reset();
    // Developer mode is offered to members of the support team only; for others the box is
    // unticked whatever the base has saved.
    const bool assistance = Base->IsMembreAssistance();
    ExecuteEnModeDeveloppeur->setVisible(assistance);
    ExecuteEnModeDeveloppeur->setChecked(assistance && Base->Etats().ModeDeveloppeurEcranEtat());
    {
        auto& arbre = *FCadreTreeReport;
        arbre.SetChargeEnCours(true);
        // Ends the loading state at the close of this block, even when one of the stores fails to
        // open.
        const foundation::ScopeGuard fin([&arbre] { arbre.SetChargeEnCours(false); });
        arbre.SetModeDeveloppeur(ExecuteEnModeDeveloppeur->isChecked());
        arbre.SetBase(Base);
        // The tree receives a plain pointer, so serveur_ has to keep the store alive until
        // DeConnect.
        serveur_ = Base->Etats().ExtractReportDefautServeur();
        arbre.SetRacineEtatDefautServeur(serveur_.get());
        utilisateur_ = session::MagasinUtilisateur(Base->Etats());
        arbre.SetRacineMesEtat(utilisateur_.get());
        // The export branch shares the personal store and exists only when a query tool is
        // installed, which Visualiser relies on before calling that tool.
        arbre.SetRacineExport(OutilRequetes() ? utilisateur_.get() : nullptr);
        CheckBox1->setChecked(Base->Fichiers().InfoConfig().Booleen(kFastPreview));
        // a ticked box turns the first page off
        arbre.SetAutoPreview(!CheckBox1->isChecked());
        arbre.TrieArbre();
    }
    setVisible(true);
    SetConnecter(true);
}

// The mode is saved while the base is still attached. The tree then loses its three roots before
// the stores are released; two of those roots point to utilisateur_, so both must be cleared
// before its reset.
void TCadreEtat::DeConnect(bool)
{
    if (Base() != nullptr) {
        Base()->Etats().SetModeDeveloppeurEcranEtat(ExecuteEnModeDeveloppeur->isChecked());
    }
    FCadreTreeReport->SetRacineExport(nullptr);
    FCadreTreeReport->SetRacineMesEtat(nullptr);
    FCadreTreeReport->SetRacineEtatDefautServeur(nullptr);
    utilisateur_.reset();
    serveur_.reset();
    hide();
    SetConnecter(false);
}

// Copies what PMReport holds at that moment, so the popup must be filled before this is called.
void TCadreEtat::AddMenuEdition(ICadreDetail&, QMenu* Menu)
{
    if (Menu != nullptr) {
        CopieMenu(PMReport, Menu);
    }
}

void TCadreEtat::AddMenuAction(ICadreDetail&, QMenu*) {}

void TCadreEtat::AddDefaultMenu()
{
    const auto& arbre = *FCadreTreeReport;
    // Emptied first, so that a second call does not double the items.
    PMReport->clear();
    // A null entry stands for a separator; the cast gives the list a single element type, without
    // which it would not compile.
    for (QAction* action : {arbre.ActionNewFolder, arbre.ActionRenameFolder, static_cast<QAction*>(nullptr),
                            arbre.ActionNewReport, arbre.ActionRenameReport, arbre.ActionEditReport,
                            static_cast<QAction*>(nullptr), arbre.ActionExportCSV, arbre.ActionExportPDF,
                            arbre.ActionExporter, arbre.ActionImporter, static_cast<QAction*>(nullptr),
                            arbre.ActionCut, arbre.ActionCopy, arbre.ActionPaste, arbre.ActionDel}) {
        if (action != nullptr) {
            PMReport->addAction(action);
        } else {
            PMReport->addSeparator();
        }
    }
    // the edition menu gets the popup's items; the folder and the support tools stay in the popup
    TFrameCadreDetail::AddDefaultMenu();
    PMReport->addSeparator();
    PMReport->addAction(arbre.actOpenFolder);
    // Read when the menu is built; a change of the box takes effect through the reopening of the
    // screen.
    if (ExecuteEnModeDeveloppeur->isChecked()) {
        PMReport->addSeparator();
        PMReport->addAction(arbre.ActionGestionArdela);
        PMReport->addAction(arbre.ActionEffaceEtatByID);
    }
}

// Adds the selected report's file, type and owner to the lines of an error report; nothing is
// added without a selection.
void TCadreEtat::AddExceptionReport(std::vector<std::string>& Lines)
{
    const auto* noeud = FCadreTreeReport->SelectedNode();
    if (noeud == nullptr) {
        return;
    }
    Lines.push_back("Etat selectionné : " + noeud->fichier);
    Lines.push_back(std::string("Type d'état : ") + session::NomTypeData(noeud->TypeData));
    Lines.push_back(std::string("Propriétaire : ") + session::NomProprietaire(noeud->owner));
}

void TCadreEtat::CheckBox1Click()
{
    // Toggling is enough because the constructor and Connect leave the box and the preview in
    // opposite states, and a click reverses both.
    FCadreTreeReport->SetAutoPreview(!FCadreTreeReport->AutoPreview());
    if (Base() != nullptr) {
        Base()->Fichiers().InfoConfig().SetBooleen(kFastPreview, CheckBox1->isChecked());
    }
}

void TCadreEtat::ExecuteEnModeDeveloppeurClick()
{
    // the screen opens again: the closing one saves the mode in the base, the new one reads it
    if (Connecter()) {
        // Posted rather than sent, so this click handler finishes before the screen is replaced.
        // Qt deletes the event after delivery.
        QCoreApplication::postEvent(window(), new MessageEcran(kMsgEtat, 0, 0));
    }
}

// Called by the tree on a change of selection, with null when no node is selected.
void TCadreEtat::ApercuRapide(const session::TReportNodedata* noeud)
{
    if (noeud == nullptr || !commandes_ || Base() == nullptr) {
        return;
    }
    // The new selection is marked as not loaded first, so the mark is also right when the preview
    // is off, the node is not a report, or the loading below throws.
    commandes_->MarqueCharge(Base()->Etats(), false);
    if (!FCadreTreeReport->AutoPreview() || noeud->TypeData != session::TReportTypeData::rtFichier) {
        return;
    }
    // the selection stays until the report is read
    FCadreTreeReport->SetCanChange(false);
    const foundation::ScopeGuard fin([this] { FCadreTreeReport->SetCanChange(true); });
    // The error is shown here and does not travel back into the tree's callback; the guard then
    // allows changes of selection again.
    try {
        commandes_->MarqueCharge(Base()->Etats(), commandes_->Charge(Base()->Etats(), *noeud, false));
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
    }
}

// Returns the selected node only once its report is loaded. Null covers no selection, a node that
// is not a report file, a screen without commands or base, and a load that Charge refuses.
const session::TReportNodedata* TCadreEtat::EtatCharge()
{
    const auto* noeud = FCadreTreeReport->SelectedNode();
    if (noeud == nullptr || noeud->TypeData != session::TReportTypeData::rtFichier || !commandes_ ||
        Base() == nullptr) {
        return nullptr;
    }
    return commandes_->Charge(Base()->Etats(), *noeud, true) ? noeud : nullptr;
}

void TCadreEtat::Visualiser()
{
    RunHandler([&] {
        const auto* noeud = FCadreTreeReport->SelectedNode();
        // An export node has no report to load, so it opens the query tool on the base instead.
        if (noeud != nullptr && noeud->TypeData == session::TReportTypeData::rtExport) {
            OutilRequetes()(*Base());
        } else if (EtatCharge() != nullptr) {
            commandes_->Visualise(Base()->Etats());
        }
    });
}

void TCadreEtat::ExporterPDF()
{
    RunHandler([&] {
        const auto* noeud = FCadreTreeReport->SelectedNode();
        // Tested before the right and the file dialog, so nobody is asked for a file name when
        // there is nothing to export.
        if (noeud == nullptr || noeud->TypeData != session::TReportTypeData::rtFichier || !commandes_ ||
            Base() == nullptr) {
            return;
        }
        // what leaves the base in a PDF needs the export right, as every other export does
        if (!session::TVerifDroit::TestDroitAdmin(Base()->Autorisations(), {data::TDroitAdmin::daExportData},
                                                  "TCadreTreeReport.ActionExportPDFExecute")) {
            return;
        }
        foundation::FileChoiceRequest choix;
        choix.mode = foundation::FileChoiceRequest::Mode::Save;
        choix.title = "Exporter en PDF";
        choix.filter = "Fichier PDF|*.pdf";
        const auto choisi = foundation::Interaction().ChooseFile(choix);
        if (!choisi) {
            return;
        }
        std::filesystem::path fichier(*choisi);
        // "bilan" becomes "bilan.pdf"; a name with any extension, such as "bilan.txt", is kept.
        if (fichier.extension().empty()) {
            fichier += ".pdf";
        }
        // Loaded only after the choice, so cancelling the dialog costs no load.
        if (EtatCharge() != nullptr) {
            commandes_->ExportePDF(Base()->Etats(), fichier.string());
        }
    });
}

void RegisterCadreEtat(FabriqueCadres& fabrique)
{
    // The function runs for each screen opened, so every screen gets its own set of commands.
    fabrique.Enregistre(TCadreEtat::kNumeroEcran, [](QWidget* owner) {
        return std::make_unique<TCadreEtat>(owner, CreeCommandesFastReport());
    });
}

// Returns the previous tool, which lets the caller put it back later. A screen already connected
// keeps its export branch as it was until the next Connect.
TOuvreOutilRequetes InstallOutilRequetes(TOuvreOutilRequetes outil)
{
    return std::exchange(OutilRequetes(), std::move(outil));
}

} // namespace ardela::ui
