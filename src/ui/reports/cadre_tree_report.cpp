/*
 * Shows the report stores as one tree, with a search grid in its place when needed, and decides
 * which commands the selected node allows. arbre_ holds the nodes and the tree widget mirrors
 * them, each item keeping the address of its node; a change to the nodes must therefore be
 * followed by Reconstruit. Setting a root swaps it in arbre_ and refills the widget. A selection
 * goes through Changement, which may refuse it, then through MetAJourWhatCanDo to fill FWhatCanDo,
 * from which ALCadreArbreEtatUpdate enables the actions. The search reads liste_, which exists
 * with the server root, and comes back to the tree by report ID.
 */
#include "ui/reports/cadre_tree_report.h"

#include "foundation/core/scope_guard.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/report_base.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "ui/foundation/run_handler.h"
#include "ui/reports/designer/designer_etat.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using session::ReportNode;
using session::TReportCanDo;
using session::TReportTypeData;

// Put into the field as real text, not as a placeholder. It never acts as a filter, because the
// search listens to textEdited, which is for typing by the user.
const QString kRecherche = QStringLiteral("Recherche ...");
// Data kept on column 0 of each item: the node's address, then its two image numbers.
constexpr int kRoleNoeud = Qt::UserRole;
constexpr int kRoleImage = Qt::UserRole + 1;
constexpr int kRoleImageSelection = Qt::UserRole + 2;
constexpr int kImageRacineServeur = 46;
constexpr int kImageOuvert = 1;
constexpr int kImageFerme = 0;
constexpr int kImageFichier = 41;
constexpr int kImageDossierOuvert = 43;

// An action with a shortcut is also added to the panel, since Qt needs a widget to carry the key.
// The scope is limited to the panel and its children, so Ctrl+C or Del typed elsewhere in the
// window does not reach the tree.
QAction* Action(QWidget* owner, const char* nom, const QString& caption, const QString& raccourci = {})
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(nom));
    if (!raccourci.isEmpty()) {
        action->setShortcut(QKeySequence::fromString(raccourci));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        owner->addAction(action);
    }
    return action;
}

} // namespace

TCadreTreeReport::TCadreTreeReport(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("CadreTreeReport"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    Panel2 = new QWidget(this);
    auto* haut = new QHBoxLayout(Panel2);
    haut->setContentsMargins(0, 0, 0, 0);
    Edit1 = new QLineEdit(kRecherche, Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Focus entering this field is what opens the search; see eventFilter.
    Edit1->installEventFilter(this);
    EDImageIndex = new QPushButton(Panel2);
    EDImageIndex->setObjectName(QStringLiteral("EDImageIndex"));
    EDImageIndex->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    haut->addWidget(Edit1, 1);
    haut->addWidget(EDImageIndex);
    colonne->addWidget(Panel2);

    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    colonne->addWidget(Tree, 1);
    Grid = new QTableWidget(0, 1, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("NomAffichage")});
    Grid->setColumnWidth(0, 300);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    // Tree and grid share the same place in the column, and the search swaps which of them is
    // visible.
    Grid->hide();
    colonne->addWidget(Grid, 1);

    PanelDescriptif = new QWidget(this);
    PanelDescriptif->setObjectName(QStringLiteral("PanelDescriptif"));
    auto* bas = new QVBoxLayout(PanelDescriptif);
    LblNom = new QLabel(PanelDescriptif);
    LblDate = new QLabel(PanelDescriptif);
    LblDate->setWordWrap(true);
    lblDescription = new QPlainTextEdit(PanelDescriptif);
    lblDescription->setReadOnly(true);
    lblDescription->setFrameShape(QFrame::NoFrame);
    lblDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    bas->addWidget(LblNom);
    bas->addWidget(LblDate);
    bas->addWidget(lblDescription);
    PanelDescriptif->hide();
    colonne->addWidget(PanelDescriptif);

    ActionNewReport =
        Action(this, "ActionNewReport", QStringLiteral("Nouvel état"), QStringLiteral("Ctrl+N"));
    ActionNewFolder =
        Action(this, "ActionNewFolder", QStringLiteral("Nouveau dossier"), QStringLiteral("Ctrl+F"));
    ActionEditReport = Action(this, "ActionEditReport", QStringLiteral("Editer"), QStringLiteral("Ctrl+E"));
    ActionRenameReport =
        Action(this, "ActionRenameReport", QStringLiteral("Renomer l'état"), QStringLiteral("F2"));
    ActionCopy = Action(this, "ActionCopy", QStringLiteral("Copier"), QStringLiteral("Ctrl+C"));
    ActionCut = Action(this, "ActionCut", QStringLiteral("Couper"), QStringLiteral("Ctrl+X"));
    ActionPaste = Action(this, "ActionPaste", QStringLiteral("Coller"), QStringLiteral("Ctrl+V"));
    ActionDel = Action(this, "ActionDel", QStringLiteral("Supprimer"), QStringLiteral("Del"));
    ActionPreviewReport = Action(this, "ActionPreviewReport", QStringLiteral("Visualiser/Imprimer"));
    ActionExporter = Action(this, "ActionExporter", QStringLiteral("Exporter (le format de l'état)"));
    ActionImporter = Action(this, "ActionImporter", QStringLiteral("Importer  (le format de l'état)"));
    ActionExportCSV = Action(this, "ActionExportCSV", QStringLiteral("Exporter les données"));
    ActionExportPDF = Action(this, "ActionExportPDF", QStringLiteral("Exporter en PDF"));
    ActionRenameFolder = Action(this, "ActionRenameFolder", QStringLiteral("Renomer le dossier"));
    actOpenFolder = Action(this, "actOpenFolder", QStringLiteral("Ouvrir le dossier dans l'explorateur"));
    ActionGestionArdela = Action(this, "ActionGestionArdela", QStringLiteral("Ardela - Gestion état"));
    ActionEffaceEtatByID =
        Action(this, "ActionEffaceEtatByID", QStringLiteral("Efface un état depuis son ID"));

    connect(Tree, &QTreeWidget::currentItemChanged, this, &TCadreTreeReport::Changement);
    connect(Tree, &QTreeWidget::itemExpanded, this, &TCadreTreeReport::Deploye);
    connect(Tree, &QTreeWidget::itemCollapsed, this, &TCadreTreeReport::Replie);
    // Goes through the action rather than calling the preview directly, so a double click does
    // nothing while the action is disabled.
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] { ActionPreviewReport->trigger(); });
    connect(Tree, &QTreeWidget::customContextMenuRequested, this, &TCadreTreeReport::MenuContextuel);
    connect(Edit1, &QLineEdit::textEdited, this, &TCadreTreeReport::Recherche);
    connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int) { ChoisitRecherche(row); });
    connect(EDImageIndex, &QPushButton::clicked, this, &TCadreTreeReport::FinRecherche);
    ConnecteActions();
    connect(ActionEditReport, &QAction::triggered, this,
            [this] { RunHandler([this] { ActionEditReportExecute(); }); });
    // No node is selected yet and FWhatCanDo has not been computed, so this sets the actions to
    // their starting state.
    ALCadreArbreEtatUpdate();
}

TCadreTreeReport::~TCadreTreeReport() = default;

// Applied at once to the current node; -1 stands for no selection and hides the panel.
void TCadreTreeReport::SetModeSansPanneau(bool value)
{
    fModeSansPanneau = value;
    const auto* noeud = SelectedNode();
    AfficheDescriptif(noeud != nullptr ? noeud->ID : -1);
}

// Besides greying the tree, the flag makes Changement refuse new selections and withholds preview
// and PDF export.
void TCadreTreeReport::SetCanChange(bool value)
{
    FCanChange = value;
    Tree->setEnabled(value);
    ALCadreArbreEtatUpdate();
}

// ---- the roots -----------------------------------------------------------------------------

void TCadreTreeReport::SetRacineEtatDefautServeur(session::TDiskServeurEtatProvider* value)
{
    setUpdatesEnabled(false);
    // The guard runs on every way out, the early return and an exception included: the widget is
    // refilled first, then painted again. Until then the items may still point at removed nodes,
    // so nothing in between may ask for SelectedNode.
    const foundation::ScopeGuard fin([this] {
        Reconstruit();
        setUpdatesEnabled(true);
    });
    // Everything drawn from the former provider goes first, so a null value ends with no server
    // root, no search list and an empty grid.
    arbre_.RetireRacine(FRootEtatBDDDefaut);
    FRootEtatBDDDefaut = nullptr;
    fFRacineEtatDefautServeur = value;
    liste_.reset();
    arbre_.SetServeur(nullptr, nullptr);
    Grid->setRowCount(0);
    if (value == nullptr) {
        return;
    }
    // Comes before the list and the root are built, so both draw on the provider after its reset.
    value->ResetMemoryTable();
    // the support staff's developer mode alone changes the maker's store
    value->SetEcriture(fModeDeveloppeur);
    liste_ = std::make_unique<session::ListeEtatsServeur>(*value);
    arbre_.SetServeur(value, liste_.get());
    // The base's type number goes in as text; "0" is used while no base is attached.
    arbre_.SetOptions({fModeDeveloppeur, FBase != nullptr ? std::to_string(FBase->TypeBaseNum()) : "0"});
    // Fills the grid again from the new list, with an empty search text.
    Recherche({});
    // In developer mode the root is declared as the user's rather than the maker's, in step with
    // the write access given to the provider above.
    auto& racine = arbre_.AjouteRacine("Etats ArDeLa (serveur)",
                                       fModeDeveloppeur ? session::TReportProprietaire::rpUtilisateur
                                                        : session::TReportProprietaire::rpArDeLa,
                                       *value, value);
    racine.ImageIndex = racine.SelectedIndex = kImageRacineServeur;
    // Kept so that the next call can take this very root out of arbre_.
    FRootEtatBDDDefaut = &racine;
}

void TCadreTreeReport::SetRacineMesEtat(foundation::TFileProvider* value)
{
    setUpdatesEnabled(false);
    // Same protection as for the server root: refill first, repaint after, whatever the way out.
    const foundation::ScopeGuard fin([this] {
        Reconstruit();
        setUpdatesEnabled(true);
    });
    arbre_.RetireRacine(FRootMesEtat);
    FRootMesEtat = nullptr;
    FRacineMesEtat = value;
    if (value == nullptr) {
        return;
    }
    arbre_.SetOptions({fModeDeveloppeur, FBase != nullptr ? std::to_string(FBase->TypeBaseNum()) : "0"});
    // The server provider is passed as it stands at this moment. The server root must therefore be
    // set before this one, and this one set again if the server provider changes.
    FRootMesEtat = &arbre_.AjouteRacine("Mes états", session::TReportProprietaire::rpUtilisateur, *value,
                                        fFRacineEtatDefautServeur);
}

void TCadreTreeReport::SetRacineExport(foundation::TFileProvider* value)
{
    setUpdatesEnabled(false);
    const foundation::ScopeGuard fin([this] {
        Reconstruit();
        setUpdatesEnabled(true);
    });
    arbre_.RetireRacine(FRootExport);
    // A null provider just takes the screen's export root away.
    FRootExport = value == nullptr ? nullptr : &arbre_.AjouteEcranExport(*value);
}

// Sorting moves the nodes in arbre_ and the widget does not follow by itself, hence the refill.
// The current selection is lost with it.
void TCadreTreeReport::TrieArbre()
{
    arbre_.TrieTout();
    Reconstruit();
}

// ---- the tree widget -----------------------------------------------------------------------

void TCadreTreeReport::Images(QTreeWidgetItem& item, int image, int selection)
{
    // Both numbers stay on the item, but the icon below depends on the first alone.
    item.setData(0, kRoleImage, image);
    item.setData(0, kRoleImageSelection, selection);
    const QStyle* style = QApplication::style();
    // The store's numbers are reduced to three standard icons: 41 gives a file, 1 and 43 an open
    // folder, and the rest, such as the server root's 46, a closed one.
    if (image == kImageFichier) {
        item.setIcon(0, style->standardIcon(QStyle::SP_FileIcon));
    } else if (image == kImageOuvert || image == kImageDossierOuvert) {
        item.setIcon(0, style->standardIcon(QStyle::SP_DirOpenIcon));
    } else {
        item.setIcon(0, style->standardIcon(QStyle::SP_DirClosedIcon));
    }
}

// Copies a node and its descendants depth first, in the order of arbre_; a null parent makes a
// top-level item.
void TCadreTreeReport::AjouteItems(QTreeWidgetItem* parent, const ReportNode& node)
{
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
    item->setText(0, QString::fromStdString(node.Caption));
    // The item holds a bare address and owns nothing. It is good as long as arbre_ keeps the node,
    // so nodes are not removed without refilling the widget.
    item->setData(0, kRoleNoeud, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    Images(*item, node.ImageIndex, node.SelectedIndex);
    for (const auto& enfant : node.Children) {
        AjouteItems(item, *enfant);
    }
}

void TCadreTreeReport::Reconstruit()
{
    // Clearing and expanding would otherwise run Changement and Deploye in the middle of the
    // refill. As a consequence, listeners are not told that the selection has gone.
    const QSignalBlocker bloque(Tree);
    Tree->clear();
    for (const auto& racine : arbre_.Racines()) {
        AjouteItems(nullptr, *racine);
    }
    FExpandEnCours = true;
    for (int rang = 0; rang < Tree->topLevelItemCount(); ++rang) {
        Tree->topLevelItem(rang)->setExpanded(true);
    }
    FExpandEnCours = false;
    RetrouveStocke();
    // Changement did not run and the refill leaves no current item, so the actions and the
    // description panel are brought into line here.
    MetAJourWhatCanDo();
    PanelDescriptif->hide();
}

// Reads back the address stored by AjouteItems; a null item gives a null node, which lets callers
// pass currentItem untested.
ReportNode* TCadreTreeReport::NodeDe(const QTreeWidgetItem* item) const
{
    return item != nullptr ? reinterpret_cast<ReportNode*>(item->data(0, kRoleNoeud).value<quintptr>())
                           : nullptr;
}

// Finds the parent's item first, then looks among its children, so the search follows one path
// instead of the whole tree. For a node two levels under a root it scans the roots, the root's
// children and the folder's children.
QTreeWidgetItem* TCadreTreeReport::ItemDe(const ReportNode* node) const
{
    if (node == nullptr) {
        return nullptr;
    }
    QTreeWidgetItem* parent = node->Parent != nullptr ? ItemDe(node->Parent) : nullptr;
    const int nombre = parent != nullptr ? parent->childCount() : Tree->topLevelItemCount();
    for (int rang = 0; rang < nombre; ++rang) {
        QTreeWidgetItem* item = parent != nullptr ? parent->child(rang) : Tree->topLevelItem(rang);
        if (NodeDe(item) == node) {
            return item;
        }
    }
    return nullptr;
}

// The pointer leads into the node itself and does not survive the reload of its root; code that
// reloads takes a copy first, as ActionEditReportExecute does.
const session::TReportNodedata* TCadreTreeReport::SelectedNode() const
{
    const ReportNode* node = NodeDe(Tree->currentItem());
    return node != nullptr ? &node->Data : nullptr;
}

// Climbs from the selected node to its root, whose data tell which store the selection belongs to.
const session::TReportNodedata* TCadreTreeReport::RacineSelection() const
{
    const ReportNode* node = NodeDe(Tree->currentItem());
    return node != nullptr ? &session::ReportTree::Racine(*node).Data : nullptr;
}

// A node that is null or has no item leaves the selection alone. Otherwise the change passes
// through Changement and can still be refused there.
void TCadreTreeReport::Selectionne(const ReportNode* node)
{
    if (QTreeWidgetItem* item = ItemDe(node)) {
        Tree->setCurrentItem(item);
    }
}

void TCadreTreeReport::TrouveNode(const std::string& ExpandedNodeName)
{
    Selectionne(arbre_.TrouveNode(ExpandedNodeName));
}

// isPath chooses between two ways of naming a node: its path in the store, or its expanded name in
// the tree.
void TCadreTreeReport::SelectionNode(const std::string& ExpandedNodeName, bool isPath)
{
    if (isPath) {
        Selectionne(arbre_.TrouveParChemin(ExpandedNodeName));
    } else {
        TrouveNode(ExpandedNodeName);
    }
}

void TCadreTreeReport::Changement(QTreeWidgetItem* courant, QTreeWidgetItem* precedent)
{
    // The listener is asked only when the panel itself allows a change; it receives the flag and
    // may turn it off.
    bool permis = FCanChange;
    if (permis && FOnChanging) {
        const ReportNode* node = NodeDe(courant);
        FOnChanging(*this, node != nullptr ? &node->Data : nullptr, permis);
    }
    if (!permis) {
        // The widget has already moved when this signal arrives, so a refusal means moving back.
        // Without the blocker that move would enter this method again.
        const QSignalBlocker bloque(Tree);
        Tree->setCurrentItem(precedent);
        return;
    }
    // The actions are updated before FOnChange is called, so a listener that looks at them finds
    // the state of the new node.
    MetAJourWhatCanDo();
    const auto* noeud = SelectedNode();
    if (FOnChange) {
        FOnChange(*this, noeud);
    }
    AfficheDescriptif(noeud != nullptr ? noeud->ID : -1);
}

// Folders that Deploye closes by itself are skipped; a folder the user closes gets the closed
// image.
void TCadreTreeReport::Replie(QTreeWidgetItem* item)
{
    if (fCollapsEnCours) {
        return;
    }
    Images(*item, kImageFerme, kImageFerme);
}

void TCadreTreeReport::Deploye(QTreeWidgetItem* item)
{
    if (FExpandEnCours) {
        return;
    }
    Images(*item, kImageOuvert, kImageOuvert);
    // What follows concerns the folders directly under a root. A root, or a deeper folder, gets
    // its open image and nothing more.
    QTreeWidgetItem* racine = item->parent();
    if (racine == nullptr || racine->parent() != nullptr) {
        return;
    }
    // one first-level folder open at a time, and all of it
    FExpandEnCours = true;
    // Every setExpanded below fires the signals handled by this method and Replie; the two flags
    // make those nested calls return at once, and the guard lowers them on each way out.
    fCollapsEnCours = true;
    const foundation::ScopeGuard fin([this] {
        FExpandEnCours = false;
        fCollapsEnCours = false;
    });
    // Closes the other folders of the same root; the folders of the other roots stay as they are.
    for (int rang = 0; rang < racine->childCount(); ++rang) {
        if (racine->child(rang) != item) {
            racine->child(rang)->setExpanded(false);
        }
    }
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
    const auto deploie = [](auto& self, QTreeWidgetItem* noeud) -> void {
        noeud->setExpanded(true);
        for (int rang = 0; rang < noeud->childCount(); ++rang) {
            self(self, noeud->child(rang));
        }
    };
    deploie(deploie, item);
    // opened to show a node selected inside it, the folder leaves that selection alone
    for (QTreeWidgetItem* courant = Tree->currentItem(); courant != nullptr; courant = courant->parent()) {
        if (courant == item) {
            return;
        }
    }
    // Goes through Changement like a click, so the listener may refuse it and the folder is then
    // open without being selected.
    Tree->setCurrentItem(item);
}

void TCadreTreeReport::MenuContextuel(const QPoint& position)
{
    // A right click selects the item under the pointer, so the menu applies to what was clicked.
    // On an empty area the former selection stays, and the menu is for that one.
    if (QTreeWidgetItem* item = Tree->itemAt(position)) {
        Tree->setCurrentItem(item);
    }
    // Computed again even if the selection did not move, because the rights also depend on the
    // stored node and on the base's mode.
    MetAJourWhatCanDo();
    if (popup_ != nullptr) {
        popup_->popup(Tree->viewport()->mapToGlobal(position));
    }
}

// ---- the operations ------------------------------------------------------------------------

void TCadreTreeReport::MetAJourWhatCanDo()
{
    // This is the mode of the open base, distinct from fModeDeveloppeur, which governs writing to
    // the server store.
    const bool developpeurBase = FBase != nullptr && FBase->Etats().ModeDeveloppeurEcranEtat();
    ActionEditReport->setVisible(developpeurBase ||
                                 (FBase != nullptr && FBase->ContexteUtilisateur().ModifierEtat()));
    const ReportNode* node = NodeDe(Tree->currentItem());
    bool canExport = false;
    // Data export is asked about for a report only; for a folder, or without a listener, it stays
    // refused.
    if (node != nullptr && node->Data.TypeData == TReportTypeData::rtFichier && FOnCanExport) {
        FOnCanExport(*this, &node->Data, canExport);
    }
    FWhatCanDo = session::WhatCanDo(node, FStoredNode, canExport, developpeurBase);
    ALCadreArbreEtatUpdate();
}

// Loads the selected report, opens the designer, then reloads the store it came from and selects
// the report again by its path.
void TCadreTreeReport::ActionEditReportExecute()
{
    const auto* noeud = SelectedNode();
    if (FBase == nullptr || noeud == nullptr || noeud->TypeData != TReportTypeData::rtFichier ||
        noeud->Provider == nullptr) {
        return;
    }
    const bool developpeur = FBase->Etats().ModeDeveloppeurEcranEtat();
    // Developer mode passes without the rights test. For the others the right is checked here as
    // well, since the state of the action only reflects the last update.
    if (!developpeur &&
        !session::TVerifDroit::TestDroitAdmin(FBase->Autorisations(), {data::TDroitAdmin::daModificationEtat},
                                              "TCadreTreeReport.ActionEditReportExecute")) {
        return;
    }
    // a copy: the tree is filled again after the designer
    const session::TReportNodedata choisi = *noeud;
    auto& report = FBase->Etats().Report();
    // Loading is told to raise on error, so a report that cannot be read stops here, before the
    // copy and the designer.
    report.LoadFromFileProvider(choisi.Provider, choisi.TemplateProvider, true, choisi.fichier);
    if (developpeur) {
        CopieAvantEdition(*choisi.Provider, choisi.fichier);
    }
    report.DesignReport();
    // a save under another name adds a report to the store
    if (choisi.Provider == FRacineMesEtat) {
        // Setting the same provider again rebuilds its root from the store's present content; a
        // report from another provider reloads nothing.
        SetRacineMesEtat(FRacineMesEtat);
    } else if (choisi.Provider == fFRacineEtatDefautServeur) {
        SetRacineEtatDefautServeur(fFRacineEtatDefautServeur);
    }
    // The reload has dropped the old nodes and the selection, so the report is found by the path
    // kept in the copy. If that path is gone, nothing gets selected.
    SelectionNode(choisi.fichier, true);
    MetAJourWhatCanDo();
    // Without a reload the report was still the current item and Changement did not run, so the
    // listener is told here that the content may have changed.
    if (FOnChange) {
        FOnChange(*this, SelectedNode());
    }
}

// Translates FWhatCanDo into enabled actions and computes no rights itself. After a change of
// node, MetAJourWhatCanDo has to run first, and it ends by calling this.
void TCadreTreeReport::ALCadreArbreEtatUpdate()
{
    const auto peut = [this](TReportCanDo c) { return FWhatCanDo.Contains(c); };
    const auto* noeud = SelectedNode();
    ActionNewFolder->setEnabled(peut(TReportCanDo::rcdCreateDir));
    ActionRenameFolder->setEnabled(peut(TReportCanDo::rcdRenameDir));
    // Offered on the root of "Mes états" alone: the node must be a root and its provider the one
    // given to SetRacineMesEtat.
    actOpenFolder->setEnabled(noeud != nullptr && noeud->TypeData == TReportTypeData::rtRacine &&
                              FRacineMesEtat != nullptr && noeud->Provider == FRacineMesEtat);
    ActionEditReport->setEnabled(peut(TReportCanDo::rcdEditReport) ||
                                 (FBase != nullptr && FBase->Etats().ModeDeveloppeurEcranEtat()));
    ActionNewReport->setEnabled(peut(TReportCanDo::rcdCreateReport));
    ActionRenameReport->setEnabled(peut(TReportCanDo::rcdRenameReport));
    ActionPreviewReport->setEnabled(peut(TReportCanDo::rcdPreview) && FCanChange);
    ActionCut->setEnabled(peut(TReportCanDo::rcdCut));
    ActionCopy->setEnabled(peut(TReportCanDo::rcdCopy));
    ActionPaste->setEnabled(peut(TReportCanDo::rcdPaste));
    ActionDel->setEnabled(peut(TReportCanDo::rcdDelete));
    ActionExporter->setEnabled(peut(TReportCanDo::rcdExport));
    ActionImporter->setEnabled(peut(TReportCanDo::rcdImport));
    ActionExportCSV->setEnabled(peut(TReportCanDo::rcdExportCSV));
    // PDF export follows the right to preview, narrowed to a report.
    ActionExportPDF->setEnabled(peut(TReportCanDo::rcdPreview) && FCanChange && noeud != nullptr &&
                                noeud->TypeData == TReportTypeData::rtFichier);
}

void TCadreTreeReport::AfficheDescriptif(std::int64_t ID)
{
    session::ListeEtatsServeur::Description description;
    // The texts come from the server list, so there is nothing to show without that list, for an
    // ID of 0 or less such as the -1 of no selection, or for an ID the list does not know.
    if (liste_ == nullptr || ID <= 0 || !liste_->Decrit(ID, description)) {
        PanelDescriptif->hide();
        return;
    }
    LblNom->setText(QString::fromStdString(description.Nom));
    // The same label serves every report, so the normal colour is set explicitly; otherwise the
    // red of a disabled report would stay on the next one.
    QPalette couleurs = LblNom->palette();
    couleurs.setColor(QPalette::WindowText,
                      description.Desactive ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    LblNom->setPalette(couleurs);
    lblDescription->setPlainText(QString::fromStdString(description.Texte));
    LblDate->setText(QString::fromStdString(description.Date));
    // The labels are filled even when the panel is not wanted; the mode decides nothing but its
    // visibility.
    PanelDescriptif->setVisible(!fModeSansPanneau);
}

// ---- the search ----------------------------------------------------------------------------

bool TCadreTreeReport::eventFilter(QObject* watched, QEvent* event)
{
    // The test on the tree tells entering the search from coming back to it: once the grid is
    // shown, a new focus must not wipe the text already typed.
    if (watched == Edit1 && event->type() == QEvent::FocusIn && Tree->isVisible()) {
        EntreRecherche();
    }
    return QWidget::eventFilter(watched, event);
}

void TCadreTreeReport::EntreRecherche()
{
    Edit1->clear();
    Tree->hide();
    Grid->show();
    // Called directly so that the grid starts from the empty search text, whatever an earlier
    // search left in it.
    Recherche({});
}

// Rebuilds the rows from nothing at each keystroke; without a server list the grid just stays
// empty.
void TCadreTreeReport::Recherche(const QString& texte)
{
    Grid->setRowCount(0);
    if (liste_ == nullptr) {
        return;
    }
    for (const auto* ligne : liste_->Filtre(texte.toStdString())) {
        const int row = Grid->rowCount();
        Grid->insertRow(row);
        auto* cellule = new QTableWidgetItem(QString::fromStdString(ligne->NomAffichage));
        // The report's ID travels with the cell, so ChoisitRecherche does not depend on the order
        // of the rows.
        cellule->setData(Qt::UserRole, QVariant::fromValue(static_cast<qlonglong>(ligne->ID)));
        Grid->setItem(row, 0, cellule);
    }
}

// Selects in the tree while it is still hidden, so listeners react at once and the grid stays open
// for another choice.
void TCadreTreeReport::ChoisitRecherche(int row)
{
    const QTableWidgetItem* cellule = Grid->item(row, 0);
    if (cellule == nullptr) {
        return;
    }
    // a report of another base type has no node: the selection stays as it is
    Selectionne(arbre_.TrouveParID(cellule->data(Qt::UserRole).toLongLong()));
}

void TCadreTreeReport::FinRecherche()
{
    // Set by code, so textEdited does not fire and the caption is not searched for. The tree comes
    // back with the selection made from the grid.
    Edit1->setText(kRecherche);
    Tree->show();
    Grid->hide();
}

} // namespace ardela::ui
