/*
 * Shows one analytic chart as grid rows or as a two-level tree and passes the chosen element to
 * OnChange. Reload picks the view, releases the grid's table and fills the view again. Tree items
 * hold indexes into arbre_, so the widget and that vector must be emptied and rebuilt together.
 * FLoading silences the tree and FchargementEnCours the grid while they fill.
 */
#include "ui/accounting/tree_analytique_vue.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/scope_guard.h"
#include "ui/foundation/qt_text.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QTreeWidget>

namespace ardela::ui {

namespace {

// Index of the top node in arbre_, then of the child in its Enfants, with -1 for the top node
// itself: the third child of the first node carries 0 and 2.
constexpr int kRoleHaut = Qt::UserRole;
constexpr int kRoleEnfant = Qt::UserRole + 1;

// Sets the flag for the scope, however it is left.
auto Drapeau(bool& flag)
{
    // The caller must keep the guard in a named variable, since a discarded one lowers the flag at
    // once. It sets false rather than the former value, so scopes on one flag must not nest.
    flag = true;
    return foundation::ScopeGuard([&flag]() noexcept { flag = false; });
}

} // namespace

TTreeAnalytique::TTreeAnalytique(data::TQDConnection& Connection, Contexte contexte, QTreeWidget* Tree,
                                 TCadreGrille_ArDeLaFC* Grille, QObject* parent)
    : QObject(parent), connection_(Connection), contexte_(std::move(contexte)), FTree(Tree), fGrille(Grille)
{
    connect(FTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { ChangeNoeud(item); });
}

TTreeAnalytique::~TTreeAnalytique()
{
    // Both widgets are still used here, so they must outlive this object.
    DeconnecteGrille();
    Clear();
}

void TTreeAnalytique::Clear()
{
    // Removing items can move the current one, and the flag keeps ChangeNoeud from reporting nodes
    // that are being dropped.
    const auto construction = Drapeau(FLoading);
    FTree->setUpdatesEnabled(false);
    const foundation::ScopeGuard fin([this]() noexcept { FTree->setUpdatesEnabled(true); });
    FTree->setCurrentItem(nullptr);
    FTree->clear();
    arbre_.clear();
}

void TTreeAnalytique::DeconnecteGrille()
{
    if (!fIsGrilleConnected) {
        return;
    }
    // The grid was given a bare pointer to FTableAna, so it lets go before the table is freed.
    fGrille->Disconnect();
    fIsGrilleConnected = false;
    FTableAna.reset();
}

void TTreeAnalytique::Reload(int APlan, accounting::TTreeAnalytiqueAffichage ATypeAffichage)
{
    // FPlan starts at 255, so a first call for chart 0 in simple mode is not taken for a repeat.
    if (APlan == FPlan && ATypeAffichage == FTypeAffichage) {
        return;
    }
    DeconnecteGrille();
    FPlan = APlan;
    FTypeAffichage = ATypeAffichage;
    if (FTypeAffichage == accounting::TTreeAnalytiqueAffichage::taaSimple) {
        fGrille->show();
        FTree->hide();
        ChargeGrille();
        return;
    }
    fGrille->hide();
    FTree->show();
    ConstruitArbre();
}

void TTreeAnalytique::ChargeGrille()
{
    {
        const auto chargement = Drapeau(FchargementEnCours);
        FTableAna = accounting::ChargeGrilleAnalytique(connection_, FPlan, contexte_(FPlan));
        const std::string nomTable = "PlanAnalytique" + std::to_string(FPlan + 1);
        fGrille->Connect(nomTable, FTableAna.get(), "CadreAna_" + nomTable, true);
        fIsGrilleConnected = true;
        FTableAna->AfterScroll = [this](data::TQDCustomDataSet&) { NoeudGrille(); };
    }
    // Runs once the flag is down, as NoeudGrille would return at once inside the block and the
    // host would not hear of the first row.
    NoeudGrille();
}

void TTreeAnalytique::NoeudGrille()
{
    if (FchargementEnCours || !FTableAna || FTableAna->IsEmpty() || !OnChange) {
        return;
    }
    const accounting::TElementPlan element = accounting::ElementGrille(*FTableAna, FPlan, contexte_(FPlan));
    OnChange(this, element);
}

void TTreeAnalytique::ConstruitArbre()
{
    if (FLoading) {
        return;
    }
    // Must precede the flag below: the guard in Clear lowers FLoading when it ends, which would
    // leave the filling unprotected.
    Clear();
    {
        const auto construction = Drapeau(FLoading);
        const int plan = FPlan > 2 ? 0 : FPlan;
        arbre_ =
            accounting::ChargeArbreAnalytique(connection_, plan, FTypeAffichage, contexte_(plan), OnProgress);
        for (std::size_t haut = 0; haut < arbre_.size(); ++haut) {
            auto* item = new QTreeWidgetItem(FTree, QStringList{ToQString(arbre_[haut].Texte)});
            item->setData(0, kRoleHaut, static_cast<qulonglong>(haut));
            item->setData(0, kRoleEnfant, -1);
            const auto& enfants = arbre_[haut].Enfants;
            for (std::size_t enfant = 0; enfant < enfants.size(); ++enfant) {
                auto* sous = new QTreeWidgetItem(item, QStringList{ToQString(enfants[enfant].Texte)});
                sous->setData(0, kRoleHaut, static_cast<qulonglong>(haut));
                sous->setData(0, kRoleEnfant, static_cast<int>(enfant));
            }
        }
    }
    // The flag is down by now, so a path the host selects from OnReload is reported through
    // OnChange.
    if (OnReload) {
        OnReload(*this);
    }
}

// The pointer goes into arbre_ and holds only until the next Clear or rebuild.
const accounting::TElementPlan* TTreeAnalytique::Element(const QTreeWidgetItem* item) const
{
    if (item == nullptr) {
        return nullptr;
    }
    const auto haut = item->data(0, kRoleHaut).toULongLong();
    const int enfant = item->data(0, kRoleEnfant).toInt();
    if (haut >= arbre_.size()) {
        return nullptr;
    }
    const auto& noeud = arbre_[haut];
    if (enfant < 0) {
        return &noeud.Element;
    }
    return static_cast<std::size_t>(enfant) < noeud.Enfants.size() ? &noeud.Enfants[enfant].Element : nullptr;
}

void TTreeAnalytique::Selectionne()
{
    if (FTypeAffichage == accounting::TTreeAnalytiqueAffichage::taaSimple) {
        NoeudGrille();
    } else {
        ChangeNoeud(FTree->currentItem());
    }
}

void TTreeAnalytique::ChangeNoeud(QTreeWidgetItem* item)
{
    if (FchargementEnCours || FLoading || !OnChange) {
        return;
    }
    if (const auto* element = Element(item)) {
        OnChange(this, *element);
    }
}

std::string TTreeAnalytique::PathSelect() const
{
    const QTreeWidgetItem* item = FTree->currentItem();
    if (item == nullptr || Element(item) == nullptr) {
        return {};
    }
    accounting::TPositionNoeud position{item->data(0, kRoleHaut).toULongLong(), std::nullopt};
    if (const int enfant = item->data(0, kRoleEnfant).toInt(); enfant >= 0) {
        position.Enfant = static_cast<std::size_t>(enfant);
    }
    return accounting::PathSelect(arbre_, position);
}

void TTreeAnalytique::SetPathSelect(const std::string& value)
{
    const auto position = accounting::TrouvePathSelect(arbre_, value);
    if (!position) {
        return;
    }
    // Items were added in the order of arbre_, so its positions serve as widget positions; sorting
    // the widget would break this.
    QTreeWidgetItem* item = FTree->topLevelItem(static_cast<int>(position->Haut));
    if (position->Enfant) {
        item = item->child(static_cast<int>(*position->Enfant));
    }
    FTree->setCurrentItem(item);
}

} // namespace ardela::ui
