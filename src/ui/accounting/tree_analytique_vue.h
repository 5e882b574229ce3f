#pragma once

// The analytic view of the generated entries: one analytic chart shown in the grid (simple view)
// or in the tree view (codes with their accounts, or accounts with their codes), telling its host
// the node chosen so that the host filters its ledger lines.

#include "accounting/balances/tree_analytique.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace ardela::data {
class TQDConnection;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::foundation {
class TProgress;
}

namespace ardela::ui {

class TCadreGrille_ArDeLaFC;

class TTreeAnalytique : public QObject {
    Q_OBJECT
public:
    // The where-clauses of the open base for one chart (0 to 2).
    using Contexte = std::function<accounting::TContexteAnalytique(int Plan)>;

    // Neither the tree nor the grid is owned.
    TTreeAnalytique(data::TQDConnection& Connection, Contexte contexte, QTreeWidget* Tree,
                    TCadreGrille_ArDeLaFC* Grille, QObject* parent = nullptr);
    ~TTreeAnalytique() override;

    // Nothing when that chart is already shown in that mode.
    void Reload(int APlan, accounting::TTreeAnalytiqueAffichage ATypeAffichage);
    void Clear();
    // Tells the current node or row again through OnChange (when its tab comes back into view).
    void Selectionne();

    // 255 before the first load.
    int Plan() const { return FPlan; }
    accounting::TTreeAnalytiqueAffichage TypeAffichage() const { return FTypeAffichage; }
    // "top\child", "top\" for a top node, empty without selection.
    std::string PathSelect() const;
    // Ignored for an empty path or an empty tree.
    void SetPathSelect(const std::string& value);

    std::function<void(TTreeAnalytique& Sender)> OnReload;
    accounting::TElementPlanEvent OnChange;
    // The progress the tree build reports into; may be none.
    foundation::TProgress* OnProgress = nullptr;

private:
    void ChargeGrille();
    void ConstruitArbre();
    void DeconnecteGrille();
    void NoeudGrille();
    void ChangeNoeud(QTreeWidgetItem* item);
    const accounting::TElementPlan* Element(const QTreeWidgetItem* item) const;

    data::TQDConnection& connection_;
    Contexte contexte_;
    QTreeWidget* FTree;
    int FPlan = 255;
    bool FLoading = false;
    accounting::TTreeAnalytiqueAffichage FTypeAffichage = accounting::TTreeAnalytiqueAffichage::taaSimple;
    std::unique_ptr<data::TQDMemoryTable> FTableAna;
    TCadreGrille_ArDeLaFC* fGrille;
    bool fIsGrilleConnected = false;
    bool FchargementEnCours = false;
    // the nodes' elements, addressed by the items' data
    std::vector<accounting::TNoeudAnalytique> arbre_;
};

} // namespace ardela::ui
